package vrelrt.loader.guard;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The -XX flags admitted by their kind: the collector's, the heap's and the
 * compiler's thresholds and inlining, written with the value such a flag
 * takes; never one whose name says it prints, dumps, logs, verifies,
 * stresses or drops the barriers, nor one the guard reads in effect.
 */
class TuningFlagsTest {
    @ParameterizedTest(name = "{0}: {1}")
    @CsvSource(delimiter = '|', value = {
        "a pause goal                        | -XX:MaxGCPauseMillis=200            | true",
        "G1's region size, with a unit       | -XX:G1HeapRegionSize=8M             | true",
        "G1's young share                    | -XX:G1NewSizePercent=30             | true",
        "a collector chosen                  | -XX:+UseG1GC                        | true",
        "a collector's phase switched off    | -XX:-ParallelRefProcEnabled         | true",
        "explicit collections ignored        | -XX:+DisableExplicitGC              | true",
        "a heap threshold                    | -XX:InitiatingHeapOccupancyPercent=15 | true",
        "a ratio with a fraction             | -XX:GCTimeRatio=4.5                 | true",
        "ZGC's own switch                    | -XX:+ZUncommit                      | true",
        "Shenandoah chosen                   | -XX:+UseShenandoahGC                | true",
        "metaspace's size                    | -XX:MaxMetaspaceSize=256m           | true",
        "the threads' buffers                | -XX:+ResizeTLAB                     | true",
        "a share of the machine's memory     | -XX:MaxRAMPercentage=50             | true",
        "a compile threshold of a tier       | -XX:Tier3InvocationThreshold=200    | true",
        "inlining's size                     | -XX:MaxInlineSize=70                | true",
        "Zap is not ZGC                      | -XX:+ZapUnusedHeapArea              | false",
        "a tier's prefix, then lower case    | -XX:TieredStopAtLevel=1             | false",
        "a compiler switch is not a kind     | -XX:-Inline                         | false",
        "a collector's statistics            | -XX:+G1SummarizeRSetStats           | false",
        "a collector's verification          | -XX:+ShenandoahVerify               | false",
        "a collector's stress                | -XX:+ZStressRelocateInPlace         | false",
        "barriers taken out of compiled code | -XX:-ShenandoahLoadRefBarrier       | false",
        "the class data archive              | -XX:SharedBaseAddress=0             | false",
        "a heap dump, a watched flag         | -XX:+HeapDumpBeforeFullGC           | false",
        "a collector's log file              | -XX:GCLogFileSize=10m               | false",
        "a value in hex                      | -XX:G1HeapRegionSize=0x800000       | false",
        "a negative value                    | -XX:MaxGCPauseMillis=-1             | false",
        "a number with no value              | -XX:MaxGCPauseMillis                | false",
        "a word as a value                   | -XX:ShenandoahGCHeuristics=aggressive | false",
        "a switch with a value               | -XX:+UseG1GC=true                   | false",
        "a name that is no flag's            | -XX:MaxGC-PauseMillis=1             | false",
        "no -XX: at all                      | -MaxGCPauseMillis=200               | false",
    })
    void admits(String name, String option, boolean admitted) {
        assertEquals(admitted, TuningFlags.admits(option), name);
    }
}
