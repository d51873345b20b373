#!/usr/bin/env python3
"""Many threads of one application load its classes and read its resources
at the same moment: the loader's one cipher and one MAC serve them all, so
each must still get its own entry, intact, as from the plain jar.

    python3 tests/java/test_parallel_loading.py --jars OUT_DIR [--java JAVA]
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from java_env import CONFIG, COMMITTED_KEY, key_block, key_fields, pack, run_jar, run_suite  # noqa: E402

THREADS, CLASSES, RUNS = 8, 48, 3

# Every thread, released together, loads every class in its own order and
# reads every resource; each class and resource names its own number.
MAIN = """
package crowd;

import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;

public final class Main {
    public static void main(String[] args) throws Exception {
        final CountDownLatch start = new CountDownLatch(1);
        final AtomicLong sum = new AtomicLong();
        Thread[] threads = new Thread[%(threads)d];
        for (int t = 0; t < threads.length; t++) {
            final int offset = t * 7;
            threads[t] = new Thread(new Runnable() {
                public void run() {
                    try {
                        start.await();
                        for (int i = 0; i < %(classes)d; i++) {
                            int n = (i + offset) %% %(classes)d;
                            Class<?> c = Class.forName("crowd.C" + n);
                            sum.addAndGet((Integer) c.getMethod("id").invoke(null));
                            InputStream in = Main.class.getResourceAsStream("r" + n + ".txt");
                            ByteArrayOutputStream out = new ByteArrayOutputStream();
                            for (int b; (b = in.read()) != -1; ) {
                                out.write(b);
                            }
                            if (!out.toString("UTF-8").equals("resource " + n)) {
                                throw new IllegalStateException("resource " + n + " came back as another");
                            }
                        }
                    } catch (Exception e) {
                        throw new IllegalStateException(e);
                    }
                }
            });
            threads[t].start();
        }
        start.countDown();
        for (Thread thread : threads) {
            thread.join();
        }
        System.out.println("sum " + sum.get());
    }
}
"""


class LoadsInParallel(unittest.TestCase):
    def test_threads_loading_at_once_get_their_own_entries(self):
        with tempfile.TemporaryDirectory(prefix="vrel-parallel-") as name:
            tmp = Path(name)
            source = tmp / "src" / "crowd"
            source.mkdir(parents=True)
            (source / "Main.java").write_text(MAIN % {"threads": THREADS, "classes": CLASSES})
            classes = tmp / "classes"
            for n in range(CLASSES):
                # Classes of different sizes, so a mixed-up blob cannot pass for another.
                padding = "".join(f" static int f{k}() {{ return {k}; }}" for k in range(n))
                (source / f"C{n}.java").write_text(
                    f"package crowd; public final class C{n} {{ public static int id() {{ return {n}; }}{padding} }}")
                (classes / "crowd").mkdir(parents=True, exist_ok=True)
                (classes / "crowd" / f"r{n}.txt").write_text(f"resource {n}")
            java_bin = Path(subprocess.run(["sh", "-c", 'command -v "$0"', CONFIG["java"]], capture_output=True,
                                           text=True).stdout.strip()).resolve().parent
            subprocess.run([str(java_bin / "javac"), "--release", "8", "-nowarn", "-d", str(classes),
                            *map(str, sorted(source.glob("*.java")))], check=True, capture_output=True)
            app = tmp / "crowd.jar"
            subprocess.run([str(java_bin / "jar"), "--create", "--file", str(app), "--main-class", "crowd.Main",
                            "-C", str(classes), "."], check=True)
            archive = tmp / "crowd.vrel"
            packed = pack(app, COMMITTED_KEY, archive)
            self.assertEqual(packed.returncode, 0, packed.stderr)
            expected = f"sum {THREADS * sum(range(CLASSES))}\n".encode()
            self.assertEqual(run_jar(app).stdout, expected)
            for attempt in range(RUNS):
                with self.subTest(attempt=attempt):
                    result = run_jar(archive, key_block(key_fields(COMMITTED_KEY)))
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (0, expected, b""))


if __name__ == "__main__":
    run_suite(__doc__)
