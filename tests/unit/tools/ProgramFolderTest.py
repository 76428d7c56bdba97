#!/usr/bin/env python3
"""tools/run-sample and tools/make-folder on a build folder whose program is a stand-in: it
fetches the page its cmd.txt opens into out/page.html and ends with the status it is given."""
import os
import subprocess
import tempfile
import unittest

TOP = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SAMPLE = os.path.join(TOP, "sample")

STAND_IN = """#!/bin/sh
url=$(grep '^http' cmd.txt)
mkdir -p out
curl -fs --retry 30 --retry-connrefused --retry-delay 1 "$url" -o out/page.html || exit 99
exit "${STAND_IN_STATUS:-0}"
"""


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class ProgramFolderCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.build = os.path.join(self.tmp.name, "build")
        for program in ("morvexa", "morvexa-protect"):
            write(os.path.join(self.build, program), STAND_IN.encode())
            os.chmod(os.path.join(self.build, program), 0o755)

    def tool(self, name, *args, status=0):
        # A display is named so the stand-in runs without a virtual one.
        env = dict(os.environ, DISPLAY=":stand-in", STAND_IN_STATUS=str(status))
        return subprocess.run([os.path.join(TOP, "tools", name), *args], capture_output=True, text=True,
                              env=env, cwd=self.tmp.name)

    def run_sample(self, status=0):
        # Relative to the source tree, as make passes it.
        return self.tool("run-sample", os.path.relpath(self.build, TOP), status=status)

    def make_folder(self, folder):
        return self.tool("make-folder", folder, self.build)


class RunSampleTest(ProgramFolderCase):
    def test_a_second_run_keeps_the_users_folders_and_ends_with_the_programs_status(self):
        own = os.path.join(self.tmp.name, "own")
        self.assertEqual(self.make_folder(own).returncode, 0)
        # A folder of one's own, and one where an earlier sample run was staged.
        users = [own, os.path.join(self.build, "run")]
        for folder in users:
            write(os.path.join(folder, "config.ini"), "[ChatGPT]\napiKey=mine\n".encode())
            write(os.path.join(folder, "output", "result_1.txt"), "an earlier answer".encode())
        staged = os.path.join(self.build, "sample-run")
        made = os.path.join(staged, "www", "fmt", "made.html")
        for status in (3, 0):
            with self.subTest(status=status):
                done = self.run_sample(status)
                self.assertEqual(done.returncode, status, done.stderr)
                # The page of this run's server was fetched: cmd.txt names the fresh port.
                self.assertEqual(read(os.path.join(staged, "out", "page.html")),
                                 read(os.path.join(SAMPLE, "site", "index.html")))
                self.assertIn(os.path.join(staged, "out", "page.html"), done.stdout)
                self.assertIn("status %d" % status, done.stdout)
                self.assertNotIn(b"Port=9222", read(os.path.join(staged, "config.ini")))
                for folder in users:
                    self.assertEqual(read(os.path.join(folder, "config.ini")), b"[ChatGPT]\napiKey=mine\n")
                    self.assertEqual(read(os.path.join(folder, "output", "result_1.txt")), b"an earlier answer")
                # What the sample's own folder held before is gone: each run starts from the sample.
                self.assertFalse(os.path.exists(made))
                write(made, b"x")

    def test_a_folder_it_did_not_stage_is_left_alone(self):
        foreign = os.path.join(self.build, "sample-run", "notes.txt")
        write(foreign, b"mine")
        done = self.run_sample()
        self.assertEqual(done.returncode, 1)
        self.assertIn("not staged by this script", done.stderr)
        self.assertEqual(read(foreign), b"mine")


class MakeFolderTest(ProgramFolderCase):
    def test_makes_the_program_the_samples_files_and_a_script_without_steps(self):
        own = os.path.join(self.tmp.name, "a b", "own")
        done = self.make_folder(own)
        self.assertEqual(done.returncode, 0, done.stderr)
        for program in ("morvexa", "morvexa-protect"):
            self.assertTrue(os.access(os.path.join(own, program), os.X_OK))
        for name in ("token.txt", "prompt1.txt", "include/sample.js", "tmp/card.html", "tmp/list.html",
                     "www/fmt/menu.html"):
            self.assertEqual(read(os.path.join(own, name)), read(os.path.join(SAMPLE, name)), name)
        # The sample's settings, but the program stays open after the (empty) script.
        sample_lines = read(os.path.join(SAMPLE, "config.ini")).split(b"\n")
        own_lines = read(os.path.join(own, "config.ini")).split(b"\n")
        self.assertEqual([i for i, (a, b) in enumerate(zip(sample_lines, own_lines)) if a != b],
                         [sample_lines.index(b"Quit=1")])
        self.assertIn(b"Quit=0", own_lines)
        steps = [line for line in read(os.path.join(own, "cmd.txt")).decode().splitlines()
                 if line.strip() and not line.startswith("#")]
        self.assertEqual(steps, [])
        self.assertIn(os.path.join(own, "morvexa"), done.stdout)

    def test_a_second_run_overwrites_nothing_and_puts_back_what_is_missing(self):
        own = os.path.join(self.tmp.name, "own")
        self.assertEqual(self.make_folder(own).returncode, 0)
        changed = {"config.ini": b"[Browser]\nQuit=1\n", "cmd.txt": b"https://example.org/\n",
                   "morvexa": b"#!/bin/sh\n", "www/fmt/menu.html": b"<!-- MENU_ADD -->\nmine\n"}
        for name, data in changed.items():
            write(os.path.join(own, name), data)
        os.remove(os.path.join(own, "tmp", "list.html"))
        os.symlink("nowhere", os.path.join(own, "prompt1.txt.tmp"))
        os.replace(os.path.join(own, "prompt1.txt.tmp"), os.path.join(own, "prompt1.txt"))
        done = self.make_folder(own)
        self.assertEqual(done.returncode, 0, done.stderr)
        for name, data in changed.items():
            self.assertEqual(read(os.path.join(own, name)), data, name)
        self.assertEqual(os.readlink(os.path.join(own, "prompt1.txt")), "nowhere")
        self.assertEqual(read(os.path.join(own, "tmp", "list.html")), read(os.path.join(SAMPLE, "tmp", "list.html")))
        self.assertIn("kept " + os.path.join(own, "config.ini"), done.stdout)
        self.assertIn("made " + os.path.join(own, "tmp", "list.html"), done.stdout)

    def test_without_a_built_program_nothing_is_made(self):
        os.remove(os.path.join(self.build, "morvexa-protect"))
        own = os.path.join(self.tmp.name, "own")
        done = self.make_folder(own)
        self.assertEqual(done.returncode, 1)
        self.assertIn("morvexa-protect is missing", done.stderr)
        self.assertFalse(os.path.exists(own))


if __name__ == "__main__":
    unittest.main()
