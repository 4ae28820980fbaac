"""The paths of this machine as the Windows program under Wine names them."""


def windows_path(path):
    """A path of this machine on Wine's drive Z:, the root of the file
    system."""
    return "Z:" + path.replace("/", "\\")
