"""Runtime images as a vendor hands them to vrel-pack.jar --runtime: this
machine's JDK linked by jlink with the modules and options asked, and a
Windows image linked here as a vendor links one on another system, from
jmods whose target platform is windows-x86 (this JDK's own, made again with
that platform, so that java.base says Windows as a Windows JDK's does),
given the files a Windows image holds: bin/java.exe (a 32-bit Windows
program the test supplies), the virtual machine as bin/server/jvm.dll, the
libraries in bin/, and a release file naming Windows.

Every tool is the JDK's beside the java the suite names.
"""
import hashlib
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import built_in  # noqa: E402
import java_env  # noqa: E402

# What the loader needs of any runtime.
LOADER_MODULES = built_in.FACTS["runtime.modules"]
WINDOWS_PLATFORM = "windows-x86"


def tool(java, name):
    """A tool of the JDK that java belongs to."""
    found = shutil.which(str(java)) or str(java)
    return str(Path(found).resolve().with_name(name))


def run(command, timeout=300):
    done = subprocess.run([str(word) for word in command], capture_output=True, timeout=timeout)
    if done.returncode != 0:
        raise AssertionError("%s failed: %s" % (command[0], (done.stdout + done.stderr).decode(errors="replace")))
    return done


def runtime_options(java, pack_jar):
    """What vrel-pack.jar --runtime-options prints, one option a line, the runtime's own warnings kept apart."""
    return run([java, *java_env.WARNINGS_ON_STDERR, "-jar", pack_jar, "--runtime-options"]).stdout.decode().split()


def link(java, home, modules=LOADER_MODULES, options=(), module_path=None, extra=()):
    """jlink of the modules into home, carrying options as the image's own."""
    command = [tool(java, "jlink"), "--add-modules", ",".join(modules), "--no-header-files", "--no-man-pages",
               "--output", home]
    if module_path:
        command += ["--module-path", module_path]
    if options:
        command.append("--add-options=" + " ".join(options))
    run(command + list(extra))
    return Path(home)


def jmods(java):
    """The jmods folder of the JDK, or None where it has none (a JDK that links from its own image)."""
    folder = Path(tool(java, "java")).parent.parent / "jmods"
    return folder if (folder / "java.base.jmod").is_file() else None


def windows_jmods(java, work, modules=LOADER_MODULES):
    """The modules' jmods made again with the Windows target platform; java.base,
    which records the others' hashes, last."""
    jmod, source = tool(java, "jmod"), jmods(java)
    out = Path(work) / "jmods"
    out.mkdir(parents=True)
    sections = (("classes", "--class-path"), ("lib", "--libs"), ("bin", "--cmds"), ("conf", "--config"),
                ("legal", "--legal-notices"))
    for module in sorted(modules, key=lambda name: name == "java.base"):
        extracted = Path(work) / ("extracted-" + module)
        run([jmod, "extract", "--dir", extracted, source / (module + ".jmod")])
        described = run([jmod, "describe", source / (module + ".jmod")]).stdout.decode()
        version = re.match(r"[\w.]+@(\S+)", described).group(1)
        command = [jmod, "create", "--target-platform", WINDOWS_PLATFORM, "--module-version", version]
        for folder, option in sections:
            if (extracted / folder).is_dir():
                command += [option, extracted / folder]
        if module == "java.base":
            others = "|".join(re.escape(m) for m in modules if m != "java.base")
            command += ["--module-path", out, "--hash-modules", "^(%s)$" % others]
        run(command + [out / (module + ".jmod")])
    return out


def windows_image(java, home, work, java_exe, options=(), modules=LOADER_MODULES, arch="x86"):
    """A Windows image at home, linked here from Windows jmods, its bin/java.exe java_exe."""
    home = link(java, home, modules, options, module_path=windows_jmods(java, work, modules))
    bin_folder = home / "bin"
    for program in list(bin_folder.iterdir()):
        program.rename(program.with_name(program.name + ".exe"))
    shutil.copy(java_exe, bin_folder / "java.exe")
    lib = home / "lib"
    (bin_folder / "server").mkdir()
    (lib / "server" / "libjvm.so").rename(bin_folder / "server" / "jvm.dll")
    shutil.rmtree(lib / "server")
    for library in lib.glob("lib*.so"):
        library.rename(bin_folder / (library.name[3:-3] + ".dll"))
    with open(home / "release", "a") as release:
        release.write('OS_NAME="Windows"\nOS_ARCH="%s"\n' % arch)
    return home


def tree(folder):
    """{path relative to folder: SHA-256 of its bytes} of every file, links followed."""
    folder = Path(folder)
    return {str(path.relative_to(folder)): hashlib.sha256(path.read_bytes()).hexdigest()
            for path in sorted(folder.rglob("*")) if path.is_file()}


def listing(folder):
    """Every path under folder with its kind, size, time and bytes' digest: what 'untouched' compares."""
    folder = Path(folder)
    if not folder.exists():
        return None
    rows = []
    for path in sorted(folder.rglob("*")):
        facts = path.lstat()
        digest = hashlib.sha256(path.read_bytes()).hexdigest() if path.is_file() else ""
        rows.append((str(path.relative_to(folder)), path.is_dir(), facts.st_size, facts.st_mtime_ns, digest))
    return rows
