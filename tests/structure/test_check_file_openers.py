#!/usr/bin/env python3
"""The file-opener check fails on a tree that opens a file at a place its
inventory does not name, naming the file, line and function (an open over
several lines, a scratch file, a library, Qt's disk cache and a process's
output file among them), and on an inventory row whose place opens nothing."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "check_file_openers.py")
TREE = os.path.join(HERE, "openers")


class FileOpenerCheck(unittest.TestCase):
    def test_an_unlisted_open_and_a_stale_row_fail(self):
        run = subprocess.run([sys.executable, CHECK, "--root", TREE, "--table", os.path.join(TREE, "FileOpeners.h")],
                             capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stdout.strip().splitlines(), [
            "app/missions/model/Loaders.cpp:31: disk cache in Cache opens a file at a place the inventory does not name",
            "app/missions/model/Loaders.cpp:25: library in LoadBeside opens a file at a place the inventory does not name",
            "app/missions/model/Loaders.cpp:13: open in OpenOverLines opens a file at a place the inventory does not name",
            "app/missions/model/Loaders.cpp:38: process file in Quiet opens a file at a place the inventory does not name",
            "app/missions/model/Loaders.cpp:19: QTemporaryFile in Scratch opens a file at a place the inventory does not "
            "name",
            "app/missions/model/Reader.cpp:17: QFile in Reader::ReadUnlisted opens a file at a place "
            "the inventory does not name",
            "app/missions/model/Reader.cpp: Gone is in the inventory but opens no file there"])


if __name__ == "__main__":
    unittest.main()
