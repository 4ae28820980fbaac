/*
 * Turns paths of either separator style into one form with "/" and answers questions about them.
 * NormalizePath comes first in the functions that split a path or ask the system; PathRoot and
 * IsPathRoot take the text as it stands and expect that form already. Positions from FindText
 * count from 1, and 0 means not found.
 */
#include "io/paths.h"

#include "platform/platform.h"

namespace kelvara {

Text NormalizePath(TextView path, bool directory_form) {
  Text p = ReplaceAll(path, u"\\", u"/");
  if (LeftText(p, 2) == u"//") {
    if (FindText(p, u"/", 3) == 0) p += u'/';
  } else {
    const int32_t colon = FindText(p, u":");
    // As colon counts from 1, p[colon] is the character after it. "C:docs" has colon 2 and no
    // slash, so "/" goes in at index 2: "C:/docs". A "::" is no drive.
    const bool drive_like = colon != 0 && (colon == static_cast<int32_t>(p.size()) ||
                                           p[static_cast<size_t>(colon)] != u':');
    if (drive_like) {
      const int32_t slash = FindText(p, u"/");
      if (slash == 0 || slash > colon + 1) {
        p.insert(static_cast<size_t>(colon), u"/");
      }
    }
  }
  // A root keeps its slash: "C:/" without it would no longer be one.
  if (directory_form && !p.empty() && p.back() == u'/' && !IsPathRoot(p)) {
    p.pop_back();
  }
  return p;
}

Text PathRoot(TextView path) {
  if (LeftText(path, 2) == u"//") {
    const int32_t slash = FindText(path, u"/", 3);
    return slash == 0 ? Text() : LeftText(path, slash);
  }
  const int32_t colon = FindText(path, u":");
  const int32_t slash = FindText(path, u"/");
  if (colon != 0 && slash == colon + 1) return LeftText(path, slash);
  if (slash == 1) return u"/";
  return Text();
}

bool IsPathRoot(TextView path) { return !path.empty() && path == PathRoot(path); }

Text DirectoryPart(TextView path) {
  const Text p = NormalizePath(path, false);
  if (p == u"." || p == u".." || IsPathRoot(p)) return p;
  const size_t slash = p.rfind(u'/');
  if (slash == Text::npos) return Text();
  const Text with_slash = p.substr(0, slash + 1);
  // For "C:/a.html" the part up to the slash is the root "C:/", which stays whole;
  // "C:/docs/a.html" gives "C:/docs".
  return IsPathRoot(with_slash) ? with_slash : p.substr(0, slash);
}

Text AbsolutePath(TextView path) {
  const Text p = NormalizePath(path, false);
  if (platform::IsAbsolute(p)) return p;
  const Text base = NormalizePath(platform::CurrentFolder(), true);
  if (base.empty()) return p;
  return base.back() == u'/' ? base + p : base + u"/" + p;
}

int PathKind(TextView path) {
  const Text p = NormalizePath(path, false);
  if (p.find_first_of(u"<>") != Text::npos) return 0;
  return platform::StatKind(p);
}

Status MakeDirectory(TextView path) {
  const Text p = NormalizePath(path, true);
  const Status made = platform::CreateFolder(p);
  // A folder that is there already (a drive's root on Windows refuses to be
  // made with another reason) is what was asked for.
  if (made.ok() || PathKind(p) == 2) return Status();
  return made;
}

}  // namespace kelvara
