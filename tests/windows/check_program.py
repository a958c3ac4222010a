#!/usr/bin/env python3
"""check_program.py ZIP ICON VERSION: the quarryfuse.exe that the zip holds,
as Windows sees the file before it runs it: a program without a console,
the game's icon where Explorer and the library look for it, VERSION in the
file's properties, and a manifest saying that it draws at each monitor's
scale.

The .exe is read by pefile; the icon group is taken out of it by icoutils'
wrestool and listed beside ICON by icotool.
"""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

import pefile

ZIP, ICON, VERSION = sys.argv[1:4]


def unpacked_program(folder):
    """The game from the zip, as a player unpacks it, into folder."""
    with zipfile.ZipFile(ZIP) as archive:
        names = [n for n in archive.namelist() if n.endswith("/quarryfuse.exe")]
        if len(names) != 1:
            raise RuntimeError(f"{ZIP} holds {len(names)} quarryfuse.exe")
        path = os.path.join(folder, "quarryfuse.exe")
        with open(path, "wb") as out:
            out.write(archive.read(names[0]))
        return path


def icon_images(ico):
    """Each image of an .ico as icotool lists it: its size, depth and
    palette, without its place in the file."""
    listing = subprocess.run(["icotool", "--list", ico], check=True,
                             capture_output=True, text=True).stdout
    return sorted(" ".join(w for w in line.split() if not w.startswith("--index="))
                  for line in listing.splitlines())


def version_numbers(ms, ls):
    """The four numbers of a version resource's fixed field."""
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


class Program(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.exe = unpacked_program(cls.folder.name)
        cls.pe = pefile.PE(cls.exe)

    @classmethod
    def tearDownClass(cls):
        cls.pe.close()
        cls.folder.cleanup()

    # A console program gets a console window from Windows, opened beside
    # the game's own.
    def test_is_a_windows_gui_program(self):
        subsystem = self.pe.OPTIONAL_HEADER.Subsystem
        self.assertEqual(pefile.SUBSYSTEM_TYPE.get(subsystem, subsystem),
                         "IMAGE_SUBSYSTEM_WINDOWS_GUI")

    # Explorer, the Start menu and the task bar show the program's first icon
    # group; the library loads the one named allegro_icon for its window.
    # Either way it must hold every image of the game's icon.
    def test_carries_the_games_icon_as_allegro_icon(self):
        groups = subprocess.run(["wrestool", "--list", "--type=group_icon", self.exe],
                                check=True, capture_output=True, text=True).stdout
        self.assertRegex(groups, r"(?i)--name='?allegro_icon'?",
                         "no icon group named allegro_icon")
        ico = os.path.join(self.folder.name, "allegro_icon.ico")
        subprocess.run(["wrestool", "--extract", "--type=group_icon",
                        "--name=ALLEGRO_ICON", f"--output={ico}", self.exe], check=True)
        self.assertTrue(os.path.getsize(ico) > 0, "allegro_icon is empty")
        self.assertEqual(icon_images(ico), icon_images(ICON))

    # The file's properties and the list of installed programs show these;
    # they must name the version that the package does.
    def test_names_the_version_in_every_field(self):
        self.assertTrue(hasattr(self.pe, "VS_FIXEDFILEINFO"), "no version resource")
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        strings = {}
        for info in getattr(self.pe, "FileInfo", [[]])[0]:
            for table in getattr(info, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        want_fixed = VERSION + ".0"
        cases = [
            ("fixed FileVersion", version_numbers(fixed.FileVersionMS, fixed.FileVersionLS),
             want_fixed),
            ("fixed ProductVersion",
             version_numbers(fixed.ProductVersionMS, fixed.ProductVersionLS), want_fixed),
            ("string FileVersion", strings.get("FileVersion"), VERSION),
            ("string ProductVersion", strings.get("ProductVersion"), VERSION),
        ]
        for field, have, want in cases:
            with self.subTest(field=field):
                self.assertEqual(have, want)

    # Windows stretches the window of a program that does not say it draws
    # at the monitor's scale into a blur; the game scales its window by
    # whole pixels itself. Windows 10 from version 1703 reads dpiAwareness,
    # older versions dpiAware.
    def test_declares_it_draws_at_each_monitors_scale(self):
        manifests = subprocess.run(["wrestool", "--extract", "--raw", "--type=24", "--name=1",
                                    self.exe], check=True, capture_output=True).stdout
        self.assertTrue(manifests, "no manifest as resource 1 of type 24")
        root = ElementTree.fromstring(manifests)
        names = ("}dpiAware", "}dpiAwareness")
        settings = {element.tag.split("}")[-1]: (element.text or "").strip()
                    for element in root.iter() if element.tag.endswith(names)}
        self.assertEqual(settings.get("dpiAwareness"), "PerMonitorV2,PerMonitor")
        self.assertEqual(settings.get("dpiAware"), "true/pm")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
