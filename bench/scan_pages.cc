/*
 * Builds synthetic HTML pages in memory for timing the scanner, the same bytes for the same size
 * on every call. The realistic page is put together from fixed head, table and foot parts around a
 * repeated notes section, through a small line collector. The other three append straight to a
 * string: a tag or a cluster of awkward markup, then slash-filled text, over and over. Their tag
 * counts or loop limits grow with the requested size, so the mix stays about the same and time per
 * byte can be compared between sizes. Sizes are approximate, since whole units are appended.
 */
#include "scan_pages.h"

#include <string_view>

namespace kelvara::bench {
namespace {

// The page's lines, joined as the fetch joins them: with nothing between.
class PageLines {
 public:
  // Without a separator, the script lines and the code sample lines run together, so the finished
  // text has no line breaks at all.
  void Add(std::string_view line) { text_ += line; }
  size_t size() const { return text_.size(); }
  // Moves the text out, so this must be the last call on the collector.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// clang-format off
void AddHead(PageLines& page) {
  page.Add(R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">)");
  page.Add(R"(<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en" dir="ltr">)");
  page.Add("\t<head>");
  page.Add("\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
  page.Add("\t\t<meta name=\"generator\" content=\"MediaWiki 1.11.0\">");
  page.Add("\t\t<link rel=\"shortcut icon\" href=\"/favicon.ico\">");
  page.Add("\t\t<title>EntityMove - Kelvara Wiki</title>");
  page.Add("\t\t<style type=\"text/css\" media=\"screen, projection\">/*<![CDATA[*/");
  page.Add("\t\t\t@import \"/wiki/skins/common/shared.css?97\";");
  page.Add("\t\t\t@import \"/wiki/skins/monobook/main.css?97\";");
  page.Add("\t\t/*]]>*/</style>");
  page.Add("\t\t<script type= \"text/javascript\">/*<![CDATA[*/");
  page.Add("var skin = \"monobook\";");
  page.Add("var wgPageName = \"EntityMove\";");
  // Here "<" is a comparison inside a script, and the next line has tags inside a string literal:
  // text that looks like markup but is not.
  page.Add("function ts_sort(a, b) { return (a < b) ? -1 : (a > b) ? 1 : 0; }");
  page.Add("if (wgNamespaceNumber < 0 && skin != \"monobook\") { document.write(\"<p>\" + wgPageName + \"</p>\"); }");
  page.Add("/*]]>*/</script>");
  page.Add("\t\t<script type=\"text/javascript\" src=\"/wiki/skins/common/wikibits.js?97\"><!-- wikibits js --></script>");
  page.Add("\t</head>");
  page.Add("<body class=\"mediawiki ns-0 ltr page-EntityMove\">");
  page.Add("\t<div id=\"globalWrapper\">");
  page.Add("\t\t<div id=\"column-content\">");
  page.Add("\t<div id=\"content\">");
  page.Add("\t\t<a name=\"top\" id=\"top\"></a>");
  // The command's name is read from this h1, found by its exact attribute text.
  page.Add("\t\t<h1 class=\"firstHeading\">EntityMove</h1>");
  page.Add("\t\t<div id=\"bodyContent\">");
  page.Add("\t\t\t<h3 id=\"siteSub\">From Kelvara Wiki</h3>");
  page.Add("\t\t\t<div id=\"jump-to-nav\">Jump to: <a href=\"#column-one\">navigation</a>, <a href=\"#searchInput\">search</a></div>\t\t\t<!-- start content -->");
}

void AddCommandTables(PageLines& page) {
  page.Add("<table cellpadding=\"2\" style=\"font-size:95%;background-color:AliceBlue;\">");
  page.Add("<tr>");
  page.Add("<td>Moves an entity along its own axes.</td>");
  page.Add("</tr>");
  page.Add("</table>");
  page.Add("<table border=\"0\" cellspacing=\"4\">");
  page.Add("<tr>");
  // The place of a label among the grey font elements picks the syntax cell: "C++:" is 0 and
  // "BMX:" is 1, so the command is the second td with align="left" valign="top". A label added
  // without its cell would shift the choice.
  page.Add("<td width=\"40\"><font color=\"#6E6E6E\">C++:</font></td>");
  page.Add("<td align=\"left\" valign=\"top\">void EntityMove(Entity* e, float x, float y, float z)</td>");
  page.Add("</tr>");
  page.Add("<tr>");
  page.Add("<td width=\"40\"><font color=\"#6E6E6E\">BMX:</font></td>");
  page.Add("<td align=\"left\" valign=\"top\">EntityMove(entity:Int, x:Float, y:Float, z:Float)</td>");
  page.Add("</tr>");
  page.Add("</table>");
  page.Add("<a name=\"Description\"></a><h2><div class=\"editsection\" style=\"float:right;margin-left:5px;\">[<a href=\"/wiki/index.php?title=EntityMove&amp;action=edit&amp;section=1\" title=\"Edit section: Description\">edit</a>]</div><span class=\"mw-headline\"> Description </span></h2>");
  // In the older markup the description is the p element that comes right after the headline span,
  // so nothing that scans as an element may be put between them.
  page.Add("<p>Moves the entity by x, y and z along its own axes.");
  page.Add("</p>");
}

// One section of notes: prose with links, line breaks, an image, a table of
// parameters, a code sample with "<" in it, and a rule.
void AddSection(PageLines& page, int n) {
  // The number goes into the anchor, links, image name and input value, so sections differ in a
  // few places while their markup stays the same.
  const std::string id = std::to_string(n);
  page.Add("<a name=\"Notes_" + id + "\"></a><h2><div class=\"editsection\" style=\"float:right;margin-left:5px;\">[<a href=\"/wiki/index.php?title=EntityMove&amp;action=edit&amp;section=" + id + "\" title=\"Edit section: Notes\">edit</a>]</div><span class=\"mw-headline\"> Notes " + id + " </span></h2>");
  page.Add("<p>The entity moves in its <i>own</i> space, so a turned entity moves along its turned axes.<br>");
  page.Add("See <a href=\"/wiki/index.php?title=TurnEntity\" title=\"TurnEntity\">TurnEntity</a> and <a href=\"/wiki/index.php?title=PositionEntity_" + id + "\" title=\"PositionEntity\">PositionEntity</a> for the other ways.<br />");
  page.Add("<img src=\"/wiki/images/thumb/a/ab/Move" + id + ".png/120px-Move.png\" alt=\"\" width=\"120\" height=\"90\" border=\"0\" class=\"thumbimage\">");
  page.Add("</p>");
  page.Add("<table class=\"wikitable\" border=\"1\">");
  page.Add("<tr><th>Parameter</th><th>Meaning</th></tr>");
  page.Add("<tr><td>entity</td><td>the entity handle, from <a href=\"/wiki/index.php?title=CreatePivot\" title=\"CreatePivot\">CreatePivot</a><br>or any other maker</td></tr>");
  page.Add("<tr><td>x, y, z</td><td>the distance in units; 1/2 is half a unit</td></tr>");
  page.Add("</table>");
  page.Add("<div dir=\"ltr\" style=\"text-align: left;\"><pre class=\"de1\">For i = 0 To 10");
  // The first comparison is escaped and the second, in the comment, is a bare "<" with a space
  // after it, as hand-written samples often have.
  page.Add("  If i &lt; 5 Then EntityMove(e, 0, 0, 1) ' i < 5: forward");
  page.Add("Next</pre></div>");
  page.Add("<form action=\"/wiki/index.php\"><input type=\"hidden\" name=\"title\" value=\"Special:Search\"><input type=\"text\" name=\"search\" value=\"" + id + "\"></form>");
  page.Add("<hr>");
}

void AddFoot(PageLines& page) {
  page.Add("<a name=\"Example\"></a><h2><span class=\"mw-headline\"> Example </span></h2>");
  // The section samples have this same pre class and come earlier in the page.
  page.Add("<div dir=\"ltr\" style=\"text-align: left;\"><pre class=\"de1\">EntityMove(e, 1, 0, 0)");
  page.Add("Flip()</pre></div>");
  // Mixes single-quoted and double-quoted attributes in one line.
  page.Add("<div id=\"catlinks\"><p class='catlinks'><a href=\"/wiki/index.php?title=Special:Categories\" title=\"Special:Categories\">Category</a>: <span dir='ltr'><a href=\"/wiki/index.php?title=Category:Commands\" title=\"Category:Commands\">Commands</a></span></p></div>");
  page.Add("<!-- Saved in parser cache with key kelvara_wiki:pcache:idhash:2781-0!1!0!!en!2 -->");
  page.Add("\t\t\t<!-- end content -->");
  page.Add("\t\t</div>");
  page.Add("\t</div>");
  page.Add("\t\t<div id=\"column-one\">");
  page.Add("\t<div class='portlet' id='p-navigation'>");
  page.Add("\t\t<h5>Navigation</h5>");
  page.Add("\t\t<div class='pBody'>");
  page.Add("\t\t\t<ul>");
  page.Add("\t\t\t\t<li id=\"n-mainpage\"><a href=\"/wiki/index.php?title=Main_Page\">Main Page</a></li>");
  page.Add("\t\t\t\t<li id=\"n-recentchanges\"><a href=\"/wiki/index.php?title=Special:RecentChanges\">Recent changes</a></li>");
  page.Add("\t\t\t</ul>");
  page.Add("\t\t</div>");
  page.Add("\t</div>");
  page.Add("\t\t\t<div id=\"footer\"><a href=\"http://www.mediawiki.org/\"><img src=\"/wiki/skins/common/images/poweredby_mediawiki_88x31.png\" alt=\"Powered by MediaWiki\" /></a></div>");
  page.Add("</div>");
  page.Add("<script type=\"text/javascript\">if (window.runOnloadHook) runOnloadHook();</script>");
  page.Add("<!-- Served in 0.112 secs. --></body></html>");
}
// clang-format on

// Filler text of `size` bytes that starts with `start` and goes on with
// "x/y " pairs: slashes everywhere, none of them closing anything.
std::string Filler(std::string start, size_t size) {
  while (start.size() + 4 <= size) start += "x/y ";
  // The result can fall up to 3 bytes short of the size: "text " filled to 100 stops at 5 + 23 * 4
  // = 97. A start longer than the size comes back whole.
  return start;
}

// A tag name of `length` characters, distinct for each `n`.
std::string LongName(size_t length, int n) {
  // The number stands between "k" and "_", so names differ for different n whatever their length.
  // The letters after it depend only on their position: "k0_" goes on with "def", and "k1_" does
  // too.
  std::string name = "k";
  name += std::to_string(n);
  name += '_';
  while (name.size() < length) name += static_cast<char>('a' + name.size() % 26);
  return name;
}

// The number of tags of a page of `bytes` that has `per_megabyte` in 1 MiB.
size_t TagsFor(size_t bytes, size_t per_megabyte) { return (bytes >> 10) * per_megabyte / 1024; }

}  // namespace

std::string RealisticPage(size_t bytes) {
  PageLines page;
  AddHead(page);
  AddCommandTables(page);
  // The Description heading is section 1, so the notes count from 2. The 3000 bytes held back
  // leave room for the last section's overshoot and the foot. The subtraction is unsigned, so the
  // size must be at least 3000; a smaller one would wrap to a huge limit.
  for (int n = 2; page.size() < bytes - 3000; ++n) AddSection(page, n);
  AddFoot(page);
  return page.Take();
}

std::string UnclosedPage(size_t bytes) {
  static const char* const kTags[] = {"<br>", "<img src=\"a.png\">", "<meta name=\"x\">",
                                      "<input type=\"text\">", "<hr>"};
  std::string page;
  // The room for each tag with its text: 1048576 / 20000 = 52 bytes.
  const size_t filler = (1 << 20) / 20000;
  // At 64 KiB this is 64 * 20000 / 1024 = 1250 tags. A part of a KiB at the end of the size is
  // dropped.
  const size_t tags = TagsFor(bytes, 20000);
  for (size_t i = 0; i < tags; ++i) {
    page += kTags[i % 5];
    // The five tags average about 12 bytes, which leaves 40 for the text. The filler stops at 38,
    // so a page comes out about 5% under the size asked for.
    page += Filler("text 1/2 and a/z path ", filler - 12);
  }
  return page;
}

std::string DistinctPage(size_t bytes) {
  std::string page;
  const size_t filler = (1 << 20) / 20000;
  const size_t tags = TagsFor(bytes, 20000);
  for (size_t i = 0; i < tags; ++i) {
    page += "<k" + std::to_string(i) + " class=\"c\">";
    // A tag such as <k12345 class="c"> takes 18 bytes, and the text after it comes to 30 of the 32
    // allowed.
    page += Filler("text 1/2 and k/z path ", filler - 20);
  }
  return page;
}

std::string HostilePage(size_t bytes) {
  std::string page;
  // Seven eighths of the page are clusters and the rest is the tail: at 1 MiB, 917504 bytes and
  // then about 131072.
  const size_t body = bytes - bytes / 8;
  for (int n = 0; page.size() < body; ++n) {
    // A long name, then near misses of it (all but its last character),
    // and now and then its closing text.
    const std::string name = LongName(70 + n % 131, n);
    page += "<" + name + " id=\"" + std::to_string(n) + "\">";
    for (int miss = 0; miss < 4; ++miss) {
      page += '/';
      // The copy agrees with the name up to its last character, where "!" follows instead, so a
      // comparison must run almost the whole name before it fails.
      page.append(name, 0, name.size() - 1);
      page += "! a/b//c ";
    }
    // One name in four is closed (n = 0, 4, 8 and so on); for the others a search for the closing
    // text finds only near misses.
    if (n % 4 == 0) page += "</" + name + ">";
    page += Filler("text ", 100);
    // A run of "<" without ">" for a while, slashes within: every "<" of
    // it names the rest of the run.
    for (int run = 0; run < 10; ++run) page += "<<<<<<<<<</<<<<<";
    page += " ";
    page += std::string(100, '/');
    // This is the first ">" after the run, so the run, the space and the 100 slashes all lie
    // before it.
    page += " x>";
  }
  // The tail has no ">": its tags search from the page's first character.
  while (page.size() < bytes)
    page += "<a/<b/<" + LongName(80, static_cast<int>(page.size() % 7)) + " ";
  // Each tail unit is 7 + 80 + 1 = 88 bytes, so the tail overshoots the size by at most 87. Its
  // names come from a set of seven, by the page's length modulo 7, and so repeat.
  return page;
}

}  // namespace kelvara::bench
