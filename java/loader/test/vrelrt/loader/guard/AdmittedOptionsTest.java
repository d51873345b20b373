package vrelrt.loader.guard;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * What the guard says of each start option: nothing when admitted, else
 * the option's name (never its value) and, for a refused property, what
 * the runtime would do with it.
 */
class AdmittedOptionsTest {
    private static final String NOT_ADMITTED = ", which is not among the options the loader admits";
    private static final String LOGS = "-Xlog (the loader admits only the collector's, safepoint and OS logs,"
            + " a wildcard up to info)";

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "the launcher's heap size                | -Xmx800m",
        "the launcher's generations              | -XX:NewRatio=1",
        "the launcher's attach guard             | -XX:+DisableAttachMechanism",
        "a size in upper case                    | -Xms1G",
        "a size without a unit                   | -Xss1048576",
        "a switch either way                     | -XX:-UseCompressedOops",
        "a ratio with a fraction                 | -XX:SoftRefLRUPolicyMSPerMB=0.5",
        "one of the exact forms                  | -Xshare:auto",
        "the collector's log to a file           | -Xloggc:gc.log",
        "assertions of a package                 | -ea:com.example...",
        "assertions everywhere                   | -ea",
        "a collector's tuning, by its kind       | -XX:MaxGCPauseMillis=200",
        "experimental options unlocked           | -XX:+UnlockExperimentalVMOptions",
        "an -Xlog of the collector               | -Xlog:gc*:file=gc.log",
        "a property of the locale                | -Duser.language=de",
        "a property without a value              | -Dfile.encoding",
        "a property named like a refused one     | -Djava.class.path.extra=1",
        "a namespace's name without its dot      | -Djdk.modulex=1",
        "an admitted name in a refused namespace | -Djava.rmi.server.hostname=127.0.0.1",
        "the application's own TLS trace         | -Djavax.net.debug=all",
    })
    void admitted(String name, String option) {
        assertEquals(null, AdmittedOptions.refusal(option), name);
    }

    private static Arguments refusedWith(String name, String option, String refusal) {
        return arguments(name, option, refusal);
    }

    private static Arguments notAdmitted(String name, String option, String optionName) {
        return arguments(name, option, optionName + NOT_ADMITTED);
    }

    static Stream<Arguments> refusals() {
        return Stream.of(
                notAdmitted("the attach guard turned off", "-XX:-DisableAttachMechanism", "-XX:DisableAttachMechanism"),
                notAdmitted("a size without digits", "-Xmx", "-Xmx"),
                notAdmitted("a size of two units", "-Xmx800mb", "-Xmx"),
                notAdmitted("a negative size", "-Xss-1k", "-Xss"),
                notAdmitted("a number in hex", "-XX:NewRatio=0x10", "-XX:NewRatio"),
                notAdmitted("a switch written as a number", "-XX:UseNUMA=1", "-XX:UseNUMA"),
                notAdmitted("an agent", "-javaagent:/tmp/agent.jar", "-javaagent"),
                notAdmitted("a native agent", "-agentlib:jdwp=transport=dt_socket", "-agentlib"),
                notAdmitted("diagnostic options unlocked", "-XX:+UnlockDiagnosticVMOptions",
                        "-XX:UnlockDiagnosticVMOptions"),
                notAdmitted("a heap dump", "-XX:+HeapDumpOnOutOfMemoryError", "-XX:HeapDumpOnOutOfMemoryError"),
                notAdmitted("a command when memory runs out", "-XX:OnOutOfMemoryError=kill", "-XX:OnOutOfMemoryError"),
                notAdmitted("writing the class data archive", "-Xshare:dump", "-Xshare"),
                notAdmitted("the collector's log without a file", "-Xloggc:", "-Xloggc"),
                notAdmitted("an option that starts as one does", "-eax", "-eax"),
                notAdmitted("options from a file", "-XX:Flags=.hotspotrc", "-XX:Flags"),
                notAdmitted("an @-file", "@options.txt", "a word that is not an option"),
                notAdmitted("the runtime's flags printed", "-XX:+PrintFlagsFinal", "-XX:PrintFlagsFinal"),
                refusedWith("a log of all", "-Xlog", LOGS),
                refusedWith("a log of the classes", "-Xlog:class+load", LOGS),
                refusedWith("another class path", "-Djava.class.path=/tmp/x.jar",
                        "-Djava.class.path (it replaces the class path, so other code runs in the loader's place)"),
                refusedWith("a security manager, without a value", "-Djava.security.manager",
                        "-Djava.security.manager (it installs a security manager, which can withhold the start"
                        + " options)"),
                refusedWith("a name in a refused namespace", "-Djdk.module.path=/tmp",
                        "-Djdk.module.path (it adds, limits, patches or replaces the runtime's modules)"),
                refusedWith("RMI's remote code", "-Djava.rmi.server.codebase=http://127.0.0.1/",
                        "-Djava.rmi.server.codebase (it lets RMI load classes from a remote codebase and serve"
                        + " objects)"),
                refusedWith("remote management", "-Dcom.sun.management.jmxremote",
                        "-Dcom.sun.management.jmxremote (it opens remote management, which can dump the heap and"
                        + " load agents)"),
                refusedWith("the security classes' trace", "-Djava.security.debug=all",
                        "-Djava.security.debug (it prints what the security classes do, the cipher and MAC the"
                        + " loader looks up among it)"),
                refusedWith("lambda classes written out", "-Djdk.internal.lambda.dumpProxyClasses=/tmp",
                        "-Djdk.internal.lambda.dumpProxyClasses (it sets the runtime's internals, among them"
                        + " writing out lambda classes)"),
                refusedWith("the default file system replaced", "-Djava.nio.file.spi.DefaultFileSystemProvider=x.Y",
                        "-Djava.nio.file.spi.DefaultFileSystemProvider (it replaces the file system the loader reads"
                        + " the archive through with a class the archive does not hold)"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refusals")
    void refused(String name, String option, String refusal) {
        String said = AdmittedOptions.refusal(option);
        assertEquals(refusal, said, name);
        int equals = option.indexOf('=');
        if (equals > 0) {
            assertFalse(said.contains(option.substring(equals + 1)), name + ": the value is not repeated");
        }
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "a switch                | +UseG1GC       | -XX:+UseG1GC",
        "a number                | NewRatio=2     | -XX:NewRatio=2",
        "an option as it is      | -Xmx1g         | -Xmx1g",
        "an @-file as it is      | @more.txt      | @more.txt",
    })
    void flagsFilesListFlagsWithoutTheirPrefix(String name, String listed, String option) {
        assertEquals(option, AdmittedOptions.fromFlagsFile(listed), name);
    }
}
