#!/usr/bin/env python3
"""tools/owner-table on small trees written to a temporary folder."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "owner-table")
RANKS = "0 platform\n1 core\n2 shell\n"


def architecture(rows):
    return "# Map\n\n| owner | files |\n|---|---|\n" + "".join(f"| {o} | {f} |\n" for o, f in rows) + "\nText.\n"


class OwnerTableTest(unittest.TestCase):
    def run_on(self, files):
        with tempfile.TemporaryDirectory() as top:
            for path, text in dict(files, **{"tools/folder-ranks": RANKS}).items():
                full = os.path.join(top, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            done = subprocess.run([sys.executable, SCRIPT, top], capture_output=True, text=True)
        return done.returncode, done.stdout

    TREE = {
        "core/Log.h": "", "core/Log.cpp": "", "core/Tokens.h": "",
        "shell/Window.cpp": "", "shell/morvexa_main.cpp": "", "resources/Window.ui": "",
        "platform/text/Text.h": "",
    }

    def test_a_table_that_names_every_file_passes(self):
        status, out = self.run_on(dict(self.TREE, **{"ARCHITECTURE.md": architecture([
            ("Window", "shell/Window, morvexa_main (the `morvexa` entry); resources/Window.ui"),
            ("TokenList and core/", "core/Log and the helpers Tokens"),
        ])}))
        self.assertEqual(out, "")
        self.assertEqual(status, 0)

    def test_a_file_in_no_row_and_a_name_without_a_file_fail(self):
        status, out = self.run_on(dict(self.TREE, **{"ARCHITECTURE.md": architecture([
            ("Window", "shell/Window, Closing, morvexa_main; resources/Window.ui"),
            ("core", "core/Log"),
        ])}))
        self.assertEqual(out, "ARCHITECTURE.md:5: shell/Closing names no file\n"
                              "core/Tokens.h is in no row of ARCHITECTURE.md's owner table\n")
        self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main()
