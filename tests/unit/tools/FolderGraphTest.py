#!/usr/bin/env python3
"""tools/folder-graph on small trees written to a temporary folder."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "folder-graph")


class FolderGraphTest(unittest.TestCase):
    def run_on(self, files, *flags):
        """Writes the files (path: text) into a fresh folder and runs the script on it."""
        with tempfile.TemporaryDirectory() as top:
            for path, text in files.items():
                full = os.path.join(top, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))
            done = subprocess.run([sys.executable, SCRIPT, *flags, top], capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_prints_each_code_folder_and_the_folders_it_includes(self):
        status, out = self.run_on({
            "shell/Window.cpp": '#include "core/Log.h"\n#include "b/B.h"\n#include "ui_Window.h"\n',
            "b/B.h": '#pragma once\n  #  include "core/Log.h"\n#include <core/Angle.h>\n',
            "b/B.cpp": '#include "b/B.h"\n#include "B2.h"\n// #include "shell/Window.h"\n',
            # Relative to the including file first, as the compiler looks.
            "b/sub/Deep.cpp": '#include "../../core/Log.h"\n#include "core/Local.h"\n',
            "b/sub/core/Local.h": "#pragma once\n",
            "core/Log.h": '#pragma once\n#include "resources/icons.h"\n',
            # Folders that are not code: left out as nodes and as targets.
            "resources/style.qss": '#include "b/B.h"\n',
            "tests/T.cpp": '#include "shell/Window.h"\n#include "b/B.h"\n',
            "bench/Bench.cpp": '#include "shell/Window.h"\n',
            "build/gen.cpp": '#include "shell/Window.h"\n',
            "build-fuzz/gen.cpp": '#include "shell/Window.h"\n',
            "third_party/lib.c": '#include "shell/Window.h"\n',
            ".git/hook.c": '#include "shell/Window.h"\n',
        })
        self.assertEqual(out, "b -> core\ncore ->\nshell -> b core\n")
        self.assertEqual(status, 0)

    def test_a_cycle_fails_and_is_named_with_its_include_lines(self):
        cases = [
            ("two folders", {
                "a/A.cpp": '#include "b/B.h"\n',
                "b/B.cpp": '#include "x.h"\n#include "a/A.h"\n#include "a/A2.h"\n',
            }, "a -> b\nb -> a\ncycle: a -> b -> a\n"
               '    a/A.cpp:1 includes "b/B.h"\n'
               '    b/B.cpp:2 includes "a/A.h" (and 1 more)\n'),
            ("three folders, one outside", {
                "a/A.h": '#include "b/B.h"\n',
                "b/B.h": '#include "c/C.h"\n',
                "c/C.h": '#include "a/A.h"\n',
                "d/D.h": '#include "a/A.h"\n',
            }, "a -> b\nb -> c\nc -> a\nd -> a\ncycle: a -> b -> c -> a\n"
               '    a/A.h:1 includes "b/B.h"\n'
               '    b/B.h:1 includes "c/C.h"\n'
               '    c/C.h:1 includes "a/A.h"\n'),
            ("through a relative include", {
                "a/A.h": '#include "../b/B.h"\n',
                "b/B.h": '#include "a/A.h"\n',
            }, "a -> b\nb -> a\ncycle: a -> b -> a\n"
               '    a/A.h:1 includes "../b/B.h"\n'
               '    b/B.h:1 includes "a/A.h"\n'),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                status, out = self.run_on(files)
                self.assertEqual(out, expected)
                self.assertEqual(status, 1)

    def test_a_group_larger_than_its_shown_cycle_is_listed(self):
        status, out = self.run_on({
            "a/A.h": '#include "b/B.h"\n#include "c/C.h"\n',
            "b/B.h": '#include "a/A.h"\n',
            "c/C.h": '#include "a/A.h"\n',
        })
        self.assertIn("cycle: a -> b -> a (of a, b, c)\n", out)
        self.assertEqual(status, 1)

    def test_a_folder_that_includes_shell_fails(self):
        status, out = self.run_on({
            "shell/Window.h": "#pragma once\n",
            "core/Log.cpp": '#include "platform/Io.h"\n#include "shell/Window.h"\n',
            "platform/Io.h": "#pragma once\n",
        })
        self.assertEqual(out, "core -> platform shell\nplatform ->\nshell ->\n"
                              "core includes shell/, the top folder that nothing includes:\n"
                              '    core/Log.cpp:2 includes "shell/Window.h"\n')
        self.assertEqual(status, 1)


    RANKS = "# bottom up\n0 platform\n1 core\n1 chat\n2 review\n2 scripts\n3 shell\nallow review chat\n"

    def test_the_rank_table_allows_only_includes_of_lower_folders_and_its_exceptions(self):
        cases = [
            ("lower ranks and an allowed one", {
                "review/R.cpp": '#include "core/Log.h"\n#include "chat/Chat.h"\n#include "platform/Io.h"\n',
                "shell/W.cpp": '#include "review/R.h"\n',
            }, 0, ""),
            ("the same rank", {
                "core/Log.cpp": '#include "chat/Chat.h"\n',
                "chat/Chat.h": "#pragma once\n",
                "review/R.cpp": '#include "core/Log.h"\n#include "scripts/S.h"\n',
                "scripts/S.h": "#pragma once\n",
            }, 1, "core/ (rank 1) may not include chat/ (rank 1):\n"
                  '    core/Log.cpp:1 includes "chat/Chat.h"\n'
                  "review/ (rank 2) may not include scripts/ (rank 2):\n"
                  '    review/R.cpp:2 includes "scripts/S.h"\n'),
            ("a higher rank", {
                "chat/Chat.cpp": '#include "review/R.h"\n',
                "review/R.h": "#pragma once\n",
            }, 1, "chat/ (rank 1) may not include review/ (rank 2):\n"
                  '    chat/Chat.cpp:1 includes "review/R.h"\n'),
            ("a folder without a rank", {
                "extra/E.cpp": '#include "core/Log.h"\n',
                "core/Log.cpp": '#include "extra/E.h"\n',
            }, 1, "cycle: core -> extra -> core\n"
                  '    core/Log.cpp:1 includes "extra/E.h"\n'
                  '    extra/E.cpp:1 includes "core/Log.h"\n'
                  "core/ (rank 1) may not include extra/ (rank none):\n"
                  '    core/Log.cpp:1 includes "extra/E.h"\n'
                  "extra/ has no rank in tools/folder-ranks\n"),
        ]
        for name, files, status_expected, expected in cases:
            with self.subTest(name):
                files = dict(files, **{"tools/folder-ranks": self.RANKS})
                status, out = self.run_on(files, "--quiet")
                self.assertEqual(out, expected)
                self.assertEqual(status, status_expected)

    def test_a_broken_rank_table_is_named(self):
        status, out = self.run_on({"core/Log.cpp": "\n", "tools/folder-ranks": "0 core\nbottom platform\n"})
        self.assertNotEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
