#!/usr/bin/env python3
"""The structure check fails on a tree that breaks its rules, naming the
file and the include line."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "check_structure.py")


def check(tree):
    run = subprocess.run([sys.executable, CHECK, "--root", os.path.join(HERE, tree)],
                         capture_output=True, text=True, check=False)
    return run.returncode, run.stdout


class StructureCheck(unittest.TestCase):
    def test_a_floor_using_one_above_it_fails(self):
        status, out = check("upward")
        self.assertEqual(status, 1, out)
        self.assertIn('platform/ComPort.h:3: #include "link/windows/UMain.h": platform (platform) '
                      'uses app/link/windows (windows), a floor above it', out)
        self.assertIn("app/link/scratch/Note.h: the folder is on no floor", out)
        # The downward use back is fine, and the two files' circle is named.
        self.assertNotIn("app/link/windows/UMain.h:2: #include", out)
        self.assertIn("circle of includes: app/link/windows/UMain.h:2 -> "
                      "platform/ComPort.h:3 -> app/link/windows/UMain.h", out)

    def test_circles_of_files_classes_and_folders_fail(self):
        status, out = check("circle")
        self.assertEqual(status, 1, out)
        self.assertEqual(out.strip().splitlines(), [
            "circle of includes: app/navigation/windows/UNav.h:3 -> "
            "app/navigation/windows/UNavMarkers.h:2 -> app/navigation/windows/UNav.h",
            # Two classes whose sources include each other's headers; a
            # second source of one class (UJoystickAxes.cpp) is no circle.
            "circle of classes: app/hub/windows/UJoystick (app/hub/windows/UJoystick.cpp:3) -> "
            "app/hub/windows/USerChannel (app/hub/windows/USerChannel.cpp:3) -> app/hub/windows/UJoystick",
            # Folders of one floor that use each other, with no file circle.
            "circle of folders: app/missions/model (app/missions/model/MissionPoints.h:3) -> "
            "app/navigation/model (app/navigation/model/Geodesy.h:2) -> app/missions/model"])


if __name__ == "__main__":
    unittest.main()
