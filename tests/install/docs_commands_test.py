#!/usr/bin/env python3
"""docs_commands_test.py DOCS EXAMPLES BUILT_EXAMPLES INCLUDE BINDIR...

Runs what the user guide's pages show, so that the pages stay true. Each page runs in a
scratch folder of its own that holds examples/ as an installation has it (EXAMPLES, with
what the build makes of them from BUILT_EXAMPLES: model libraries, FMUs), with every BINDIR
first on PATH and `pkg-config kinovo-model` and `find_package(KinovoModel)` giving
INCLUDE, its blocks in the order the
page shows them. The pages' `xvfb-run` commands run on one display for the whole test, an
Xvfb that the test starts (else the display it was given): servers started one after
another by `xvfb-run -a` race for display numbers with everything else on a busy machine,
and a server that resets when its last client leaves refuses the next one for a moment.

  <pre class="file" data-name="NAME">  the text is written to NAME (folders made as needed)
  <pre class="run">                     run by bash, stopping at the first failing command
  <pre class="run python">              run by python3
  <pre class="run octave">              run by octave-cli
  <pre class="output">                  what the run block before it prints on standard
                                        output: a line "..." stands for any lines, and
                                        <span class="varies">0.0123</span> for any one word

Blocks without these classes are only shown. A page fails at its first block that fails;
every page is run, and the test fails if any did.
"""

import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

VARIES = "\x00"
# The system's Python, where Debian's python3-scipy is installed, before any other.
SYSTEM_PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else "python3"
# bash stops at the first failing command, as a reader would; like a reader's shell it
# takes a pipeline's status from its last command, so `... | head` stays quiet.
INTERPRETERS = {"shell": ["bash", "-e", "-c"],
                "python": [SYSTEM_PYTHON, "-c"],
                "octave": ["octave-cli", "--norc", "--quiet", "--no-window-system", "--eval"]}
TIMEOUT_SECONDS = 120
# xvfb-run's options dropped, its command run on the display the test already has.
XVFB_RUN_ON_THIS_DISPLAY = """#!/bin/sh
while [ $# -gt 0 ]; do
  case $1 in
    -s|-n|-e|-f|-p|-w|--server-args|--server-num|--error-file|--auth-file|--xauth-protocol|--wait) shift 2 ;;
    -*) shift ;;
    *) break ;;
  esac
done
exec "$@"
"""


class Block:
    def __init__(self, kind, language="", name=""):
        self.kind = kind          # "file", "run" or "output"
        self.language = language  # for "run": "shell", "python" or "octave"
        self.name = name          # for "file"
        self.text = ""


class PageReader(html.parser.HTMLParser):
    """The marked <pre> blocks of one page, with their text as the reader sees it."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.blocks = []
        self.current = None
        self.in_varies = False

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        classes = (attributes.get("class") or "").split()
        if tag == "pre":
            if "file" in classes:
                self.current = Block("file", name=attributes.get("data-name", ""))
            elif "run" in classes:
                language = "python" if "python" in classes else "octave" if "octave" in classes else "shell"
                self.current = Block("run", language)
            elif "output" in classes:
                self.current = Block("output")
        elif tag == "span" and "varies" in classes and self.current is not None:
            self.in_varies = True

    def handle_endtag(self, tag):
        if tag == "pre" and self.current is not None:
            self.blocks.append(self.current)
            self.current = None
        elif tag == "span" and self.in_varies:
            self.in_varies = False

    def handle_data(self, data):
        if self.current is None:
            return
        self.current.text += VARIES if self.in_varies else data


def line_pattern(line):
    parts = [re.escape(part) for part in line.split(VARIES)]
    return re.compile(r"[^,\s]+".join(parts) + r"\Z")


def output_matches(expected, actual):
    """Whether the lines `actual` are the lines `expected`, with "..." for any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(output_matches(expected[1:], actual[start:]) for start in range(len(actual) + 1))
    return bool(actual) and line_pattern(expected[0]).match(actual[0]) is not None and \
        output_matches(expected[1:], actual[1:])


def lines_of(text):
    return [line.rstrip() for line in text.strip("\n").split("\n")] if text.strip() else []


def copy_examples(examples, built_examples, target):
    shutil.copytree(examples, target, ignore=shutil.ignore_patterns("CMakeLists.txt"))
    if os.path.isdir(built_examples):
        shutil.copytree(built_examples, target, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("CMakeFiles", "*.cmake", "stage", "build.ninja", "Makefile"))


def run_page(page, examples, built_examples, environment):
    reader = PageReader()
    with open(page, encoding="utf-8") as source:
        reader.feed(source.read())
    if not reader.blocks:
        return None
    name = os.path.basename(page)
    with tempfile.TemporaryDirectory(prefix="kinovo-docs-") as folder:
        copy_examples(examples, built_examples, os.path.join(folder, "examples"))
        last_output = None
        for number, block in enumerate(reader.blocks, 1):
            where = f"{name}, block {number}"
            if block.kind == "file":
                path = os.path.join(folder, block.name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as written:
                    written.write(block.text.lstrip("\n"))
                continue
            if block.kind == "output":
                if last_output is None:
                    return f"{where}: an output block without a run block before it"
                if not output_matches(lines_of(block.text), lines_of(last_output)):
                    shown = block.text.strip().replace(VARIES, "<varies>")
                    return f"{where}: the page shows\n{shown}\nbut the commands printed\n{last_output}"
                continue
            command = INTERPRETERS[block.language][0]
            if shutil.which(command) is None:
                return f"{where}: {command} is not installed (scripts/install-deps installs it)"
            try:
                done = subprocess.run(INTERPRETERS[block.language] + [block.text], cwd=folder, env=environment,
                                      capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
            except subprocess.TimeoutExpired:
                return f"{where}: still running after {TIMEOUT_SECONDS} s:\n{block.text.strip()}"
            if done.returncode != 0:
                return (f"{where} failed with status {done.returncode}:\n{block.text.strip()}\n"
                        f"--- standard output\n{done.stdout}--- standard error\n{done.stderr}")
            last_output = done.stdout
    print(f"{name}: {len(reader.blocks)} blocks ran as shown")
    return ""


def provide_model_header(include, environment):
    """`pkg-config kinovo-model` and `find_package(KinovoModel)` as kinovo-dev gives them
    (the install test checks the real ones), pointing at the header in INCLUDE."""
    folder = environment["XDG_CONFIG_HOME"]
    with open(os.path.join(folder, "kinovo-model.pc"), "w", encoding="utf-8") as pc:
        pc.write(f"Name: kinovo-model\nDescription: Kinovo model header\nVersion: 0\nCflags: -I{include}\n")
    environment["PKG_CONFIG_PATH"] = folder
    package = os.path.join(folder, "share", "cmake", "KinovoModel")
    os.makedirs(package)
    with open(os.path.join(package, "KinovoModelConfig.cmake"), "w", encoding="utf-8") as config:
        config.write("add_library(KinovoModel::KinovoModel INTERFACE IMPORTED)\n"
                     f"set_target_properties(KinovoModel::KinovoModel PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"{include}\")\n")
    environment["CMAKE_PREFIX_PATH"] = folder


def start_virtual_display():
    """An Xvfb on a display number it chose itself, and that display's name."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    if not number:
        server.kill()
        sys.exit("FAILED: Xvfb did not start")
    return server, ":" + number


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    docs, examples, built_examples, include = (os.path.abspath(path) for path in sys.argv[1:5])
    bindirs = [os.path.abspath(folder) for folder in sys.argv[5:] if folder]
    environment = dict(os.environ)
    environment["PATH"] = os.pathsep.join(bindirs + [environment.get("PATH", "")])
    # The pages' programs keep their settings apart from the user's, and find the model
    # header as an installed kinovo-dev gives it.
    environment["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="kinovo-docs-config-")
    # Equation files compiled by the pages' commands are cached there too.
    environment["XDG_CACHE_HOME"] = os.path.join(environment["XDG_CONFIG_HOME"], "cache")
    provide_model_header(include, environment)
    server = None
    if shutil.which("Xvfb"):
        server, environment["DISPLAY"] = start_virtual_display()
    if environment.get("DISPLAY"):
        shim = os.path.join(environment["XDG_CONFIG_HOME"], "bin")
        os.makedirs(shim)
        with open(os.path.join(shim, "xvfb-run"), "w", encoding="utf-8") as script:
            script.write(XVFB_RUN_ON_THIS_DISPLAY)
        os.chmod(os.path.join(shim, "xvfb-run"), 0o755)
        environment["PATH"] = shim + os.pathsep + environment["PATH"]
    failures = []
    try:
        for page in sorted(os.listdir(docs)):
            if page.endswith(".html"):
                result = run_page(os.path.join(docs, page), examples, built_examples, environment)
                if result:
                    failures.append(result)
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(environment["XDG_CONFIG_HOME"], ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
