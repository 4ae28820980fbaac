#!/usr/bin/env python3
"""The resources of the Windows program file, read back with wrestool
(Debian's icoutils) as Explorer and the loader read them: the manifest
(well-formed, with the settings the program relies on), the version
information (the project's version and names) and the icon group (the
images of the committed icon, at every size).

    resources_test.py PROGRAM.exe VERSION ICON.ico
"""
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

PROGRAM = None
VERSION = None
ICON = None

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}
NS = {
    "v1": "urn:schemas-microsoft-com:asm.v1",
    "v3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}


def resource(kind, name=None):
    """The bytes of the program's resource of that type (and name)."""
    args = ["wrestool", "--raw", "-x", f"--type={kind}", PROGRAM]
    if name is not None:
        args.insert(-1, f"--name={name}")
    return subprocess.run(args, capture_output=True, check=True, timeout=60).stdout


def version_node(data, offset=0):
    """One node of a version resource: (key, value, children). A text value
    comes as a str, a binary one as bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    if kind == 1:  # text: the length counts characters, the last one NUL
        value = data[position:position + 2 * value_length].decode("utf-16-le").rstrip("\0")
        position += 2 * value_length
    else:
        value = data[position:position + value_length]
        position += value_length
    children = []
    position = (position + 3) & ~3
    while position < end:
        child = version_node(data, position)
        children.append(child[:3])
        position = (position + child[3] + 3) & ~3
    return key, value, children, length


class ManifestTest(unittest.TestCase):
    def setUp(self):
        # Well-formed XML, or the parse fails.
        self.root = ElementTree.fromstring(resource(RT_MANIFEST, 1))

    def test_is_an_application_manifest(self):
        self.assertEqual(self.root.tag, f"{{{NS['v1']}}}assembly")
        self.assertEqual(self.root.get("manifestVersion"), "1.0")

    def test_common_controls_6(self):
        identities = self.root.findall(
            "v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", NS)
        controls = [i for i in identities if i.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual(len(controls), 1)
        self.assertEqual(controls[0].get("version"), "6.0.0.0")
        self.assertEqual(controls[0].get("publicKeyToken"), "6595b64144ccf1df")

    def test_per_monitor_v2_with_system_aware_fallback(self):
        settings = self.root.find("v3:application/v3:windowsSettings", NS)
        self.assertIsNotNone(settings)
        awareness = settings.find("ws2016:dpiAwareness", NS).text
        self.assertEqual([v.strip().lower() for v in awareness.split(",")],
                         ["permonitorv2", "system"])
        self.assertEqual(settings.find("ws2005:dpiAware", NS).text.strip().lower(), "true")

    def test_supported_windows_7_to_11(self):
        ids = {e.get("Id") for e in self.root.findall("compat:compatibility/compat:application/"
                                                      "compat:supportedOS", NS)}
        self.assertEqual(ids, SUPPORTED_OS)

    def test_runs_as_invoker(self):
        level = self.root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/"
                               "v3:requestedExecutionLevel", NS)
        self.assertEqual(level.get("level"), "asInvoker")
        self.assertEqual(level.get("uiAccess"), "false")


class VersionTest(unittest.TestCase):
    def setUp(self):
        key, self.fixed, self.children, _ = version_node(resource(RT_VERSION, 1))
        self.assertEqual(key, "VS_VERSION_INFO")
        self.numbers = tuple(int(n) for n in VERSION.split(".")) + (0,)

    def test_fixed_numbers_are_the_project_version(self):
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from(
            "<6I", self.fixed)
        self.assertEqual(signature, 0xFEEF04BD)
        for ms, ls in ((file_ms, file_ls), (product_ms, product_ls)):
            self.assertEqual((ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF), self.numbers)

    def test_strings_name_the_product_and_its_version(self):
        (string_info,) = [c for c in self.children if c[0] == "StringFileInfo"]
        (table,) = string_info[2]
        self.assertEqual(table[0].upper(), "040904B0")  # U.S. English, Unicode
        strings = {key: value for key, value, _ in table[2]}
        self.assertEqual(strings["FileVersion"], VERSION)
        self.assertEqual(strings["ProductVersion"], VERSION)
        self.assertEqual(strings["ProductName"], "Kelvara Docs Builder")
        self.assertEqual(strings["OriginalFilename"], "kelvara-docs.exe")
        self.assertTrue(strings["FileDescription"])

    def test_translation_names_the_string_table(self):
        (var_info,) = [c for c in self.children if c[0] == "VarFileInfo"]
        (translation,) = var_info[2]
        self.assertEqual(translation[0], "Translation")
        self.assertEqual(struct.unpack("<HH", translation[1]), (0x409, 1200))


class IconTest(unittest.TestCase):
    def test_the_group_holds_the_committed_icon_at_every_size(self):
        group = resource(RT_GROUP_ICON, 1)
        _, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual(kind, 1)
        with open(ICON, "rb") as f:
            icon = f.read()
        self.assertEqual(struct.unpack_from("<H", icon, 4)[0], count)
        sizes = []
        for i in range(count):
            # The group's entry: the .ico file's entry with a resource id in
            # place of the image's offset.
            entry = group[6 + 14 * i:6 + 14 * (i + 1)]
            width, height, _, _, planes, bits, length, name = struct.unpack("<BBBBHHIH", entry)
            sizes.append(width or 256)
            self.assertEqual((width, height, planes, bits), (width, width, 1, 32))
            ico_length, ico_offset = struct.unpack_from("<II", icon, 6 + 16 * i + 8)
            self.assertEqual(resource(RT_ICON, name), icon[ico_offset:ico_offset + ico_length])
            self.assertEqual(length, ico_length)
        self.assertEqual(sorted(sizes), [16, 32, 48, 256])


if __name__ == "__main__":
    PROGRAM, VERSION, ICON = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
