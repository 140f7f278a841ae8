"""Every command that the scripts and the test command call comes from a package that scripts/setup.sh
installs (or one that those depend on), or from Debian's minimal system: a fresh machine set up by
setup.sh has them all. The machine these tests run on may hold more, which would hide a missing one."""
import pathlib
import shutil
import subprocess
import sys

SETUP = pathlib.Path(__file__).parents[2] / "scripts" / "setup.sh"


def listed(option):
    return subprocess.run(["bash", str(SETUP), option], capture_output=True, text=True, check=True).stdout.split()


def installed_packages():
    """Each installed package's priority and the packages it depends on."""
    table = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Priority}\t${Pre-Depends}, ${Depends}\n"],
                           capture_output=True, text=True, check=True).stdout
    packages = {}
    for line in table.splitlines():
        name, priority, depends = line.split("\t")
        # "a (>= 1), b | c:any" -> a, b, c: any alternative may be the one installed.
        needs = {alternative.split()[0].split(":")[0] for group in depends.split(",") for alternative in group.split("|")
                 if alternative.strip()}
        packages[name] = (priority, needs)
    return packages


def closure(roots, packages):
    """The packages installed with the roots: they and what they depend on."""
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in seen or name not in packages:
            continue
        seen.add(name)
        todo.extend(packages[name][1])
    return seen


# The system's own folders: another python3 may come first on PATH.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"


def owner(command):
    path = shutil.which(command, path=SYSTEM_PATH)
    if path is None:
        return None
    # As the package lists it: /usr/bin/x may be listed as /bin/x (merged /usr), or reached through a link.
    for candidate in (path, path.replace("/usr/bin/", "/bin/"), path.replace("/usr/sbin/", "/sbin/"),
                      str(pathlib.Path(path).resolve())):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True, check=False)
        owners = [line.split(":")[0] for line in found.stdout.splitlines() if not line.startswith("diversion by")]
        if found.returncode == 0 and owners:
            return owners[0]
    return None


def main():
    packages = installed_packages()
    minimal = {name for name, (priority, _) in packages.items() if priority == "required"}
    provided = closure(listed("--packages"), packages) | closure(minimal, packages)
    problems = []
    for command in listed("--tools"):
        package = owner(command)
        if package is None:
            problems.append(f"{command}: not installed here")
        elif package not in provided:
            problems.append(f"{command}: from the package {package}, which scripts/setup.sh does not install")
    for problem in problems:
        print("setup tools:", problem)
    if problems:
        return 1
    print(f"setup tools: the {len(listed('--tools'))} commands come from what scripts/setup.sh installs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
