#include <gtest/gtest.h>

#include "child.hpp"
#include "fake_os.hpp"
#include "option_variables.hpp"
#include "utf.hpp"

namespace launcher {
namespace {

using testing::FakeOs;

// The names as a user may spell them; Windows finds each of them for the runtime.
const char* const kSpellings[] = {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS",
                                  "java_tool_options", "_java_Options", "Jdk_Java_Options"};

TEST(OptionVariables, UnsafeOptionsInAnyVariableAreDropped) {
  struct Case {
    const char* why;
    const char* value;
  };
  const Case cases[] = {
      {"a debugger", "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:5005"},
      {"an agent by its path", "-agentpath:C:\\tools\\jdwp.dll=transport=dt_socket"},
      {"a Java agent", "-javaagent:C:\\tools\\monitor.jar"},
      {"a debugger, older form", "-Xrunjdwp:transport=dt_socket,server=y"},
      {"debugging, older form", "-Xdebug"},
      {"a native library as the compiler", "-XX:JVMCILibPath=C:\\lib"},
      {"attach opened again", "-XX:-DisableAttachMechanism"},
      {"classes before the runtime's", "-Xbootclasspath/a:C:\\x\\boot.jar"},
      {"a patched runtime module", "--patch-module=java.base=C:\\x"},
      {"a module path", "--module-path C:\\mods"},
      {"a module path, one word", "--module-path=C:\\mods"},
      {"a module path, short form", "-p C:\\mods"},
      {"replaced runtime modules", "--upgrade-module-path C:\\mods"},
      {"a class path after -jar's", "-Djava.class.path=C:\\x\\loader.jar"},
      {"the boot class path", "-Dsun.boot.class.path=C:\\x\\rt.jar"},
      {"extension jars", "-Djava.ext.dirs=C:\\ext"},
      {"endorsed jars", "-Djava.endorsed.dirs=C:\\endorsed"},
      {"a class archive", "-XX:SharedArchiveFile=C:\\x\\app.jsa"},
      {"an ahead-of-time cache", "-XX:AOTCache=C:\\x\\app.aot"},
      {"a flags file", "-XX:Flags=C:\\x\\flags"},
      {"an options file", "-XX:VMOptionsFile=C:\\x\\options"},
      {"an @-file", "@C:\\x\\options"},
      {"an option in another case", "-JavaAgent:C:\\tools\\monitor.jar"},
  };
  for (const char* name : kSpellings) {
    for (const Case& c : cases) {
      const std::string entry = std::string(name) + "=" + c.value;
      EXPECT_TRUE(isUnsafeOptionVariable(entry)) << c.why << ": " << entry;
    }
  }
}

TEST(OptionVariables, UnsafeWordsWhereverTheRuntimeFindsThem) {
  struct Case {
    const char* why;
    std::u16string value;
  };
  const Case cases[] = {
      {"quoted whole", u"\"-agentlib:jdwp=transport=dt_socket\""},
      {"quotes inside the word", u"-agent\"lib\":jdwp=transport=dt_socket"},
      {"an @-file in single quotes", u"'@options'"},
      {"after other options", u"-Xmx1g -Dx=1 -javaagent:a.jar"},
      {"after a quoted option with a space", u"-Dtitle=\"a b\" -javaagent:a.jar"},
      {"after a tab", u"-Xmx1g\t-javaagent:a.jar"},
      {"after a newline", u"-Xmx1g\n@options"},
      {"after CR, VT and FF", u"-Xmx1g\r\v\f-agentlib:jdwp=transport=dt_socket"},
      {"leading white space", u"  -javaagent:a.jar"},
      // What the ANSI code page's best fit makes of characters outside ASCII.
      {"full-width hyphen for '-'", u"\uFF0Dagentlib:jdwp=transport=dt_socket"},
      {"full-width commercial at for '@'", u"\uFF20options"},
      {"ideographic space between words", u"-Xmx1g\u3000-javaagent:a.jar"},
      {"no-break space between words", u"-Xmx1g\u00A0-javaagent:a.jar"},
      {"full-width quotes inside the word", u"-agent\uFF02lib\uFF02:jdwp=transport=dt_socket"},
      {"a letter with a mark for the plain one", u"-java\u0100gent:a.jar"},
      {"a character for none", u"-agent\u200Blib:jdwp=transport=dt_socket"},
      {"a character for two", u"-agen\U0001F600ib:jdwp=transport=dt_socket"},
  };
  for (const Case& c : cases) {
    const std::string entry = "JDK_JAVA_OPTIONS=" + utf16ToUtf8(c.value);
    EXPECT_TRUE(isUnsafeOptionVariable(entry)) << c.why << ": " << entry;
  }
}

TEST(OptionVariables, NamesTheRuntimeMayReadAsAnOptionVariable) {
  struct Case {
    const char* why;
    std::u16string entry;
  };
  const Case cases[] = {
      {"full-width letters", u"\uFF2A\uFF21\uFF36\uFF21_TOOL_OPTIONS=-javaagent:a.jar"},
      {"a letter with a mark", u"JAVA_TOOL_OPTION\u015A=-javaagent:a.jar"},
      {"a full-width '=' ends the name", u"JDK_JAVA_OPTIONS\uFF1D-javaagent:a.jar=1"},
      {"a full-width '=', no other", u"_JAVA_OPTIONS\uFF1D-javaagent:a.jar"},
      {"a character for none before the '='", u"_JAVA_OPTIONS\u200B=-javaagent:a.jar"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(isUnsafeOptionVariable(utf16ToUtf8(c.entry))) << c.why << ": " << utf16ToUtf8(c.entry);
  }
}

TEST(OptionVariables, EverydayValuesAndOtherVariablesAreKept) {
  struct Case {
    const char* why;
    std::u16string value;
  };
  const Case values[] = {
      {"a proxy", u"-Dhttps.proxyHost=proxy -Dhttps.proxyPort=3128"},
      {"a trust store", u"-Djavax.net.ssl.trustStore=C:\\certs\\store.jks"},
      {"the collector's log", u"-Xlog:gc:file=gc.log"},
      {"an encoding", u"-Dfile.encoding=UTF-8"},
      {"a heap size", u"-Xmx2g"},
      {"an e-mail-like value", u"-Dx=a@b"},
      {"sizes and a collector", u"-Xms512m -Xss4m -XX:+UseG1GC -XX:MaxGCPauseMillis=100"},
      {"a language, tab-separated", u"-Duser.language=de\t-Duser.country=DE"},
      {"the attach guard on", u"-XX:+DisableAttachMechanism"},
      {"assertions and the collector's old log", u"-ea -verbose:gc -Xloggc:C:\\logs\\gc.log"},
      {"a quoted path with a space", u"\"-Djava.io.tmpdir=C:\\Program Files\\tmp\""},
      {"an unsafe start inside a word", u"-Dhint=-javaagent -Dnote=x@y"},
      {"a letter with a mark inside a word", u"-Duser.name=J\u00FCrgen -Xmx1g"},
      {"a letter with a mark ending a word", u"-Dtitle=caf\u00E9 -Xmx1g"},
      {"empty", u""},
  };
  for (const char* name : kSpellings) {
    for (const Case& c : values) {
      const std::string entry = std::string(name) + "=" + utf16ToUtf8(c.value);
      EXPECT_FALSE(isUnsafeOptionVariable(entry)) << c.why << ": " << entry;
    }
  }
  const Case others[] = {
      {"another variable", u"MY_TOOL_OPTIONS=-agentlib:jdwp=transport=dt_socket"},
      {"a longer name", u"JAVA_TOOL_OPTIONS_X=-javaagent:a.jar"},
      {"a name with a prefix", u"XJDK_JAVA_OPTIONS=-javaagent:a.jar"},
      {"a name no runtime reads", u"JAVA_OPTIONS=-javaagent:a.jar"},
      {"a name outside ASCII", u"\u00C4PFEL=-javaagent:a.jar"},
      {"a path holding the words", u"PATH=C:\\-agentlib;C:\\@x"},
      {"a drive's directory", u"=C:=C:\\-javaagent"},
      {"no '='", u"JAVA_TOOL_OPTIONS"},
      {"a quote in the name", u"\"JAVA_TOOL_OPTIONS\"=-javaagent:a.jar"},
  };
  for (const Case& c : others) {
    EXPECT_FALSE(isUnsafeOptionVariable(utf16ToUtf8(c.value))) << c.why << ": " << utf16ToUtf8(c.value);
  }
}

// Through the child's start: the entry judged is the merged one, and the rest
// of the environment is as it was.
TEST(OptionVariables, TheChildGetsEveryEntryButTheUnsafe) {
  struct Case {
    const char* why;
    std::vector<std::u16string> environment;
    std::u16string expected;  // the block, its entries separated by '|'
  };
  const Case cases[] = {
      {"dropped, the rest kept in order",
       {u"A=1", u"JAVA_TOOL_OPTIONS=-javaagent:a.jar", u"SystemRoot=C:\\W", u"B=-javaagent:b.jar"},
       u"A=1|SystemRoot=C:\\W|B=-javaagent:b.jar|"},
      {"two spellings, the last one safe",
       {u"JDK_JAVA_OPTIONS=-agentlib:jdwp=transport=dt_socket", u"A=1", u"jdk_java_options=-Xmx1g"},
       u"jdk_java_options=-Xmx1g|A=1|SYSTEMROOT=|"},
      {"two spellings, the last one unsafe",
       {u"jdk_java_options=-Xmx1g", u"A=1", u"JDK_JAVA_OPTIONS=-agentlib:jdwp=transport=dt_socket"},
       u"A=1|SYSTEMROOT=|"},
      {"every variable, some kept",
       {u"JAVA_TOOL_OPTIONS=-Xmx1g", u"_JAVA_OPTIONS=-XX:-DisableAttachMechanism", u"JDK_JAVA_OPTIONS=@opts",
        u"systemroot=C:\\W"},
       u"JAVA_TOOL_OPTIONS=-Xmx1g|systemroot=C:\\W|"},
  };
  for (const Case& c : cases) {
    FakeOs os;
    os.addFile("jre\\bin\\java.exe", "MZ");
    os.environment = c.environment;
    ChildCommand cmd;
    initChildCommand(cmd, "jre\\bin\\java", {});
    ASSERT_TRUE(runChild(os, cmd).ok()) << c.why;
    std::u16string block = os.createdProcesses()[0].environment;
    for (char16_t& unit : block) unit = unit == u'\0' ? u'|' : unit;
    EXPECT_EQ(block, c.expected + u"|") << c.why;
  }
}

}  // namespace
}  // namespace launcher
