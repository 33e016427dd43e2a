#!/usr/bin/env python3
"""The file-opener check fails on a tree that opens a file at a place its
inventory does not name, naming the file, line and function, for every kind
of open the compiler sees (pictures, icons, movies, folder walks, pipes,
shells, processes, maps, descriptors, flags in a variable, an open inside a
helper, a library, Qt's disk cache, a process's output file among them), on a
second open in a listed place that counts one, and on an inventory row whose
place opens nothing.

    test_check_file_openers.py BUILD_DIR   (a build with compile_commands.json)"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "check_file_openers.py")
TREE = os.path.join(HERE, "openers")
BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build")


class FileOpenerCheck(unittest.TestCase):
    def test_an_unlisted_open_and_a_stale_row_fail(self):
        run = subprocess.run([sys.executable, CHECK, "--root", TREE, "--table", os.path.join(TREE, "FileOpeners.h"),
                              "--build", BUILD],
                             capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        kinds = "app/missions/model/Kinds.cpp"
        unnamed = "opens a file at a place the inventory does not name"
        self.assertEqual(run.stdout.strip().splitlines(), [
            kinds + ":46: QDirIterator in Count " + unnamed,
            kinds + ":33: QMovie in Frames " + unnamed,
            kinds + ":35: QIcon in HasIcon " + unnamed,
            kinds + ":25: QImage in ImageSize " + unnamed,
            kinds + ":30: image load in LoadInto " + unnamed,
            kinds + ":61: mmap in Map " + unnamed,
            kinds + ":68: open in OpenWithFlags " + unnamed,
            kinds + ":53: popen in Pipe " + unnamed,
            kinds + ":23: QPixmap in PixmapSize " + unnamed,
            kinds + ":73: stream in ReadStream " + unnamed,
            kinds + ":93: QFile in ReadTwice opens a file the inventory does not count there (1 listed, 2 found)",
            kinds + ":39: QImageReader in ReaderSize " + unnamed,
            kinds + ":59: QProcess in Run " + unnamed,
            kinds + ":57: system in Shell " + unnamed,
            kinds + ":97: QSettings in Stored " + unnamed,
            kinds + ":63: fdopen in Stream " + unnamed,
            kinds + ":78: fopen in helperOpen " + unnamed,
            "app/missions/model/Loaders.cpp:31: disk cache in Cache " + unnamed,
            "app/missions/model/Loaders.cpp:25: library in LoadBeside " + unnamed,
            "app/missions/model/Loaders.cpp:13: open in OpenOverLines " + unnamed,
            "app/missions/model/Loaders.cpp:38: process file in Quiet " + unnamed,
            "app/missions/model/Loaders.cpp:20: QTemporaryFile in Scratch " + unnamed,
            "app/missions/model/Reader.cpp:18: QFile in Reader::ReadUnlisted " + unnamed,
            "app/missions/model/Reader.cpp: Gone is in the inventory but opens no file there"])


if __name__ == "__main__":
    unittest.main()
