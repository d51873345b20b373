package vrelrt.loader.guard;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * -Xlog options read as the runtime reads them: what may be logged (the
 * collector's, safepoint and OS tags; a wildcard up to info; all up to
 * warning), then where, with which decorators and output options.
 */
class LogSelectionTest {
    @ParameterizedTest(name = "{0}: {1}")
    @CsvSource(delimiter = '|', value = {
        "the collector                      | -Xlog:gc                                       | true",
        "the collector and all with its tag | -Xlog:gc*                                      | true",
        "a wildcard at info                 | -Xlog:gc*=info                                 | true",
        "one tag set at trace               | -Xlog:gc+heap=trace                            | true",
        "tags in upper case                 | -Xlog:GC+Heap                                  | true",
        "two selections                     | -Xlog:gc,safepoint=debug                       | true",
        "the OS layer                       | -Xlog:os+container=trace                       | true",
        "all at warning                     | -Xlog:all=warning                              | true",
        "all off                            | -Xlog:all=off                                  | true",
        "logging disabled                   | -Xlog:disable                                  | true",
        "logging asynchronous               | -Xlog:async                                    | true",
        "a file                             | -Xlog:gc:file=gc.log                           | true",
        "a file by its name alone           | -Xlog:gc:gc.log                                | true",
        "standard output                    | -Xlog:gc:stdout                                | true",
        "decorators                         | -Xlog:gc:stderr:uptime,level,tags              | true",
        "no decorators                      | -Xlog:gc:stdout:none                           | true",
        "output options                     | -Xlog:gc:file=gc.log::filecount=5,filesize=10m | true",
        "a quoted colon in a file name      | -Xlog:gc:\"file=a:b.log\"                        | true",
        "no selection: all at info          | -Xlog                                          | false",
        "an empty selection                 | -Xlog:                                         | false",
        "all at info                        | -Xlog:all                                      | false",
        "a wildcard at debug                | -Xlog:gc*=debug                                | false",
        "the classes loaded                 | -Xlog:class+load                               | false",
        "a class histogram                  | -Xlog:gc+classhisto=trace                      | false",
        "each compiled method               | -Xlog:gc+nmethod                               | false",
        "no anchor among the tags           | -Xlog:heap                                     | false",
        "one refused selection among two    | -Xlog:gc,class                                 | false",
        "a level that does not exist        | -Xlog:gc=verbose                               | false",
        "a file without a name              | -Xlog:gc:file=                                 | false",
        "an output of another kind          | -Xlog:gc:tcp=127.0.0.1                         | false",
        "an unknown decorator               | -Xlog:gc:stdout:colour                         | false",
        "an unknown output option           | -Xlog:gc:stdout:uptime:rotate=daily            | false",
        "an output option without a value   | -Xlog:gc:stdout:uptime:filecount=              | false",
        "a part too many                    | -Xlog:gc:stdout:uptime:filecount=1:more        | false",
        "disable among selections           | -Xlog:disable,gc                               | false",
    })
    void admits(String name, String option, boolean admitted) {
        assertEquals(admitted, LogSelection.admits(option), name);
    }
}
