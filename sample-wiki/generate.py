#!/usr/bin/env python3
"""Writes the sample wiki: the 33 category pages and the command pages of an
invented Kelvara engine, as an older MediaWiki with its MonoBook skin serves
them, and beside them expected.json: the records the tool must extract, in
the order it must list them, and the names it must report per category.

Pages are bytes: most are UTF-8, one is Latin-1, as on a real old wiki.
Run from anywhere; writes into the folder given by --out (default: beside
this script).
"""
import argparse
import json
import os
import shutil
import zlib
from urllib.parse import quote

HOST = "www.kelvara.com"

CATEGORIES = [
    "Application", "Bodies", "Buffers", "Camera", "Collision", "Controllers",
    "Coronas", "Drawing", "Emitter", "Entities", "Entity_Hierarchy",
    "Entity_Movement", "Entity_State", "Entity_Transformation", "File_System",
    "Graphics", "Groups", "Input", "Joints", "Lights", "Listeners", "Materials",
    "MeshLayers", "Meshes", "Models", "Pivots", "Sound", "Surfaces", "Shaders",
    "Terrain", "Timing", "Vehicles", "Worlds",
]


class Command:
    """One wiki page linked from a category, and what the tool must read."""

    def __init__(self, title, name=None, summary=None, syntax=None,
                 description=None, example=None, encoding="utf-8"):
        self.title = title                     # the page title, as text
        self.name = title if name is None else name
        self.summary = summary
        # (label, syntax) rows; the one labelled "BMX:" is the command.
        self.syntax = syntax if syntax is not None else []
        self.description = description
        self.example = example                 # lines of code
        self.encoding = encoding

    def b(self, text):
        return text.encode(self.encoding)

    @property
    def link(self):
        return "/wiki/index.php?title=" + quote(self.title.encode(self.encoding), safe=":_")

    def expected(self):
        name = self.b(self.name)
        labels = [label for label, _ in self.syntax]
        index = labels.index("BMX:") if "BMX:" in labels else len(labels)
        command = self.b(self.syntax[index][1]) if index < len(self.syntax) else b""
        info = self.b(self.summary) if self.summary else b""
        description = self.b(self.description) if self.description else b""
        example = b"".join(self.b(line) for line in self.example) if self.example else b""
        return {
            "Name": name,
            "Command": command or name,
            "CommandInfo": info,
            "Description": description or info,
            "Example": example,
            "URL": (HOST + self.link).encode(),
        }

    def is_command(self):
        name = self.b(self.name)
        return name[:8].lower() != b"template" and not name.endswith(b"...")


def bmx(syntax, cpp=None):
    rows = []
    if cpp:
        rows.append(("C++:", cpp))
    rows.append(("BMX:", syntax))
    return rows


# Every page of the wiki, by title.
PAGES = {c.title: c for c in [
    Command("AppTitle", summary="Sets the title of the application window.",
            syntax=bmx("AppTitle(title:String)", "void AppTitle(const char* title)"),
            description="The title shows in the window's caption and in the task bar.",
            example=["AppTitle(\"My Game\")", "Graphics3D(800, 600)"]),
    Command("EndApp", summary="Ends the application.",
            syntax=bmx("EndApp()"),
            description="Releases every engine resource and ends the program."),
    Command("CreateBody", summary="Creates a rigid body for an entity.",
            syntax=[("C++:", "Body* CreateBody(Entity* e)"), ("BMX:", "CreateBody:Int(entity:Int)"),
                    ("Lua:", "create_body(entity)")],
            description="The body takes part in the physics world from the next <b>UpdateWorld</b> on."),
    Command("BodyMass", summary="Sets the mass of a body.",
            syntax=bmx("BodyMass(body:Int, mass:Float)"),
            description="A mass of 0 makes the body static."),
    Command("CreateBuffer", summary="Creates an off-screen buffer.",
            syntax=bmx("CreateBuffer:Int(width:Int, height:Int)")),
    Command("CreateCamera", summary="Creates a camera.",
            syntax=bmx("CreateCamera:Int(parent:Int=0)", "Camera* CreateCamera(Entity* parent)"),
            description="A new camera renders into the back buffer until told otherwise.",
            example=["cam = CreateCamera()", "PositionEntity(cam, 0, 2, -10)"]),
    Command("CameraZoom", summary="Sets the zoom factor of a camera.",
            syntax=bmx("CameraZoom(camera:Int, zoom:Float)"),
            description="Zoom 1 is a 90&deg; field of view; larger values narrow it."),
    Command("CameraRange", summary="Sets the near and far clipping planes.",
            syntax=bmx("CameraRange(camera:Int, near:Float, far:Float)")),
    Command("cameraShake", summary="Shakes a camera for a while.",
            syntax=bmx("cameraShake(camera:Int, strength:Float, ms:Int)"),
            description="Lower-case initial, as some engine helpers are written."),
    Command("EntityCollided", summary="Tells whether an entity collided with a type.",
            syntax=[("C++:", "int EntityCollided(Entity* e, int type)"),
                    ("Lua:", "entity_collided(e, type)"),
                    ("BMX:", "EntityCollided:Int(entity:Int, type:Int)")],
            description="Only collisions of the last <a href=\"/wiki/index.php?title=UpdateWorld\" title=\"UpdateWorld\">UpdateWorld</a> count."),
    Command("Collisions", summary="Sets how two collision types meet.",
            syntax=bmx("Collisions(source:Int, destination:Int, method:Int, response:Int)")),
    Command("CreateController", summary="Creates a character controller.",
            syntax=bmx("CreateController:Int(entity:Int)")),
    Command("CreateCorona", summary="Creates a light corona."),
    Command("DrawText", summary="Draws text on the screen.",
            syntax=bmx("DrawText(text:String, x:Int, y:Int)"),
            description="Coordinates count from the top left corner &lt;0, 0&gt;."),
    Command("DrawImage", summary="Draws an image on the screen.",
            syntax=bmx("DrawImage(image:Int, x:Int, y:Int)")),
    # A page someone has edited to carry script: a <script>, an inline event
    # handler and a javascript: link, each setting a marker on the page's
    # root element. The reference page must run none of them.
    Command("DrawRect", summary="Draws a filled rectangle.",
            syntax=bmx("DrawRect(x:Int, y:Int, width:Int, height:Int)"),
            description="Fills the rectangle with the current colour."
                        "<script>document.documentElement.dataset.script = 'ran';</script>"
                        "<img src=x onerror=\"document.documentElement.dataset.onerror = 'ran'\">"
                        " See <a id=\"drawing-guide\" href=\"javascript:void(document.documentElement"
                        ".dataset.link = 'ran')\">the drawing guide</a>."),
    Command("CreateEmitter", summary="Creates a particle emitter.",
            syntax=bmx("CreateEmitter:Int(texture:Int, parent:Int=0)")),
    Command("CopyEntity", summary="Copies an entity.",
            syntax=bmx("CopyEntity:Int(entity:Int, parent:Int=0)"),
            description="The copy shares the meshes of the original."),
    Command("FreeEntity", summary="Frees an entity and its children.",
            syntax=bmx("FreeEntity(entity:Int)")),
    Command("EntityName", summary="Gives the name of an entity.",
            syntax=bmx("EntityName:String(entity:Int)")),
    Command("NameEntity", summary="Names an entity.",
            syntax=bmx("NameEntity(entity:Int, name:String)")),
    Command("EntityClass", summary="Gives the class name of an entity.",
            syntax=bmx("EntityClass:String(entity:Int)")),
    Command("HideEntity", summary="Hides an entity.",
            syntax=bmx("HideEntity(entity:Int)")),
    Command("ShowEntity", summary="Shows a hidden entity.",
            syntax=bmx("ShowEntity(entity:Int)")),
    Command("EntityParent", summary="Sets the parent of an entity.",
            syntax=bmx("EntityParent(entity:Int, parent:Int, global:Int=1)")),
    Command("GetParent", summary="Gives the parent of an entity.",
            syntax=bmx("GetParent:Int(entity:Int)")),
    Command("CountChildren", summary="Counts the children of an entity.",
            syntax=bmx("CountChildren:Int(entity:Int)")),
    Command("EntityMove", summary="Moves an entity along its own axes.",
            syntax=bmx("EntityMove(entity:Int, x:Float, y:Float, z:Float)",
                       "void EntityMove(Entity* e, float x, float y, float z)"),
            description="Unlike <b>TranslateEntity</b>, the move follows the entity's turn.",
            example=["EntityMove(player, 0, 0, speed)", "UpdateWorld()", "RenderWorld()"]),
    Command("TranslateEntity", summary="Moves an entity along the world's axes.",
            syntax=bmx("TranslateEntity(entity:Int, x:Float, y:Float, z:Float)")),
    Command("PositionEntity", summary="Places an entity.",
            syntax=bmx("PositionEntity(entity:Int, x:Float, y:Float, z:Float, global:Int=0)")),
    Command("TurnEntity", summary="Turns an entity.",
            syntax=bmx("TurnEntity(entity:Int, pitch:Float, yaw:Float, roll:Float)")),
    Command("RotateEntity", summary="Sets the rotation of an entity.",
            syntax=bmx("RotateEntity(entity:Int, pitch:Float, yaw:Float, roll:Float)")),
    Command("PointEntity", summary="Points an entity at another.",
            syntax=bmx("PointEntity(entity:Int, target:Int, roll:Float=0)")),
    Command("AlignToVector", summary="Aligns an axis of an entity to a vector.",
            syntax=bmx("AlignToVector(entity:Int, x:Float, y:Float, z:Float, axis:Int)")),
    Command("MoveEntity", summary="Old name of EntityMove.",
            syntax=[("C++:", "void MoveEntity(Entity* e, float x, float y, float z)")],
            description="Kept for old code; it has no BlitzMax form of its own."),
    Command("EntityVisible", summary="Tells whether one entity sees another.",
            syntax=bmx("EntityVisible:Int(source:Int, target:Int)")),
    Command("EntityDistance", summary="Gives the distance between two entities.",
            syntax=bmx("EntityDistance:Float(a:Int, b:Int)")),
    Command("ScaleEntity", summary="Scales an entity.",
            syntax=bmx("ScaleEntity(entity:Int, x:Float, y:Float, z:Float)")),
    Command("ReadFile", summary="Opens a file for reading.",
            syntax=bmx("ReadFile:Int(path:String)")),
    Command("Graphics3D", summary="Opens the 3D display.",
            syntax=bmx("Graphics3D(width:Int, height:Int, depth:Int=0, mode:Int=0)"),
            description="Call it once, before any entity is made.",
            example=["Graphics3D(1024, 768)", "While Not KeyHit(KEY_ESCAPE)", "  RenderWorld()",
                     "  Flip()", "Wend"]),
    Command("Flip", summary="Shows the back buffer.",
            syntax=bmx("Flip(sync:Int=-1)")),
    Command("RenderWorld", summary="Renders the world through every camera.",
            syntax=bmx("RenderWorld(tween:Float=1)")),
    Command("GraphicsWidth", summary="Gives the width of the display.",
            syntax=bmx("GraphicsWidth:Int()")),
    Command("GraphicsHeight", summary="Gives the height of the display.",
            syntax=bmx("GraphicsHeight:Int()")),
    Command("SetGamma", summary="Sets the display's gamma.",
            syntax=bmx("SetGamma(red:Float, green:Float, blue:Float)")),
    Command("VSync", summary="Turns vertical sync on or off.",
            syntax=bmx("VSync(enable:Int)")),
    Command("CreateGroup", summary="Creates an entity group.",
            syntax=bmx("CreateGroup:Int()")),
    Command("KeyHit", summary="Counts the hits of a key since the last call.",
            syntax=bmx("KeyHit:Int(key:Int)")),
    Command("MouseX", summary="Gives the mouse's x position.",
            syntax=bmx("MouseX:Int()")),
    Command("CreateJoint", summary="Joins two bodies.",
            syntax=bmx("CreateJoint:Int(a:Int, b:Int, kind:Int)")),
    Command("CreateLight", summary="Creates a light.",
            syntax=bmx("CreateLight:Int(kind:Int=1, parent:Int=0)"),
            description="Kinds: 1 directional, 2 point, 3 spot."),
    Command("LightColor", summary="Sets the colour of a light.",
            syntax=bmx("LightColor(light:Int, red:Int, green:Int, blue:Int)")),
    Command("CreateMaterial", summary="Creates a material.",
            syntax=bmx("CreateMaterial:Int()")),
    Command("Caf\u00e9Lighting", summary="Warm caf\u00e9 light for indoor scenes.",
            syntax=bmx("Caf\u00e9Lighting(material:Int)"),
            description="A preset named in UTF-8: \u00e9, \u00fc and \u20ac pass through byte for byte."),
    Command("AddMeshLayer", summary="Adds a layer to a mesh.",
            syntax=bmx("AddMeshLayer:Int(mesh:Int)")),
    Command("CreateMesh", summary="Creates an empty mesh.",
            syntax=bmx("CreateMesh:Int(parent:Int=0)")),
    Command("LoadMesh", summary="Loads a mesh from a file.",
            syntax=bmx("LoadMesh:Int(path:String, parent:Int=0)")),
    Command("LoadModel", summary="Loads an animated model.",
            syntax=bmx("LoadModel:Int(path:String, parent:Int=0)")),
    Command("CreatePivot", summary="Creates a pivot.",
            syntax=bmx("CreatePivot:Int(parent:Int=0)")),
    Command("LoadSound", summary="Loads a sound.",
            syntax=bmx("LoadSound:Int(path:String)")),
    Command("SetGr\u00f6\u00dfe", summary="Sets the size of a sound's fall-off (Gr\u00f6\u00dfe).",
            syntax=bmx("SetGr\u00f6\u00dfe(sound:Int, size:Float)"),
            description="This page was saved in Latin-1: its bytes \xf6 and \xdf reach the outputs unchanged.",
            encoding="latin-1"),
    Command("CreateSurface", summary="Adds a surface to a mesh.",
            syntax=bmx("CreateSurface:Int(mesh:Int)")),
    Command("LoadShader", summary="Loads a shader.",
            syntax=bmx("LoadShader:Int(vertex:String, fragment:String)")),
    Command("CreateTerrain", summary="Creates a terrain.",
            syntax=bmx("CreateTerrain:Int(size:Int)")),
    Command("CreateTimer", summary="Creates a timer.",
            syntax=bmx("CreateTimer:Int(hertz:Float)")),
    Command("Millisecs", summary="Gives the milliseconds since start-up.",
            syntax=bmx("Millisecs:Int()")),
    Command("UpdateWorld", summary="Moves the world on by one step.",
            syntax=bmx("UpdateWorld(speed:Float=1)")),
    Command("CreateWorld"),  # a stub page: only its heading
    Command("Template:CommandBox", summary="The box at the top of command pages."),
    Command("Entity commands...", summary="An overview, not a command."),
    Command("TEMPLATE Entity", name="TEMPLATE Entity"),
]}

MISSING = "GhostCommand"  # listed, but the page does not exist
# Listed, but its server closes the connection before answering (nginx.conf.in):
# the tool keeps a record with nothing in it, and names the page on standard error.
HANG_UP = "HangUpCommand"

MEMBERS = {
    "Application": ["AppTitle", "EndApp"],
    "Bodies": ["BodyMass", "CreateBody"],
    "Buffers": ["CreateBuffer"],
    "Camera": ["CameraRange", "CameraZoom", "CreateCamera", "cameraShake"],
    "Collision": ["Collisions", "EntityCollided"],
    "Controllers": ["CreateController"],
    "Coronas": ["CreateCorona"],
    "Drawing": ["DrawImage", "DrawRect", "DrawText"],
    "Emitter": ["CreateEmitter"],
    "Entities": ["CopyEntity", "EntityClass", "EntityName", "FreeEntity", "HideEntity",
                 "NameEntity", "ShowEntity", "Template:CommandBox", "Entity commands..."],
    "Entity_Hierarchy": ["CountChildren", "EntityParent", "GetParent"],
    "Entity_Movement": ["AlignToVector", "EntityMove", "MoveEntity", "PointEntity",
                        "PositionEntity", "RotateEntity", "TranslateEntity", "TurnEntity"],
    "Entity_State": ["EntityDistance", "EntityVisible"],
    "Entity_Transformation": ["EntityMove", "ScaleEntity", "TEMPLATE Entity"],
    "File_System": ["ReadFile"],
    "Graphics": ["Flip", "Graphics3D", "GraphicsHeight", "GraphicsWidth", "RenderWorld",
                 "SetGamma", "VSync"],
    "Groups": ["CreateGroup"],
    "Input": ["KeyHit", "MouseX", MISSING],
    "Joints": ["CreateJoint"],
    "Lights": ["CreateLight", "LightColor"],
    "Listeners": [],
    "Materials": ["Caf\u00e9Lighting", "CreateMaterial"],
    "MeshLayers": ["AddMeshLayer"],
    "Meshes": ["CreateMesh", "LoadMesh"],
    "Models": ["LoadModel"],
    "Pivots": ["CreatePivot"],
    "Sound": ["LoadSound", "SetGr\u00f6\u00dfe"],
    "Surfaces": ["CreateSurface"],
    "Shaders": ["LoadShader"],
    "Terrain": ["CreateTerrain"],
    "Timing": ["CreateTimer", "Millisecs"],
    "Vehicles": [HANG_UP],
    "Worlds": ["CreateWorld", "UpdateWorld"],
}

MISSING_PAGE_NAME = "Page not found"


def head(title, page_name):
    return f"""<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en" dir="ltr">
\t<head>
\t\t<meta http-equiv="Content-Type" content="text/html; charset=@CHARSET@" />
\t\t<meta name="generator" content="MediaWiki 1.11.0" />
\t\t<meta name="keywords" content="{title}" />
\t\t<link rel="shortcut icon" href="/favicon.ico" />
\t\t<link rel="search" type="application/opensearchdescription+xml" href="/wiki/opensearch_desc.php" title="Kelvara Wiki (English)" />
\t\t<title>{title} - Kelvara Wiki</title>
\t\t<style type="text/css" media="screen, projection">/*<![CDATA[*/
\t\t\t@import "/wiki/skins/common/shared.css?97";
\t\t\t@import "/wiki/skins/monobook/main.css?97";
\t\t/*]]>*/</style>
\t\t<link rel="stylesheet" type="text/css" media="print" href="/wiki/skins/common/commonPrint.css?97" />
\t\t<!--[if lt IE 7]><script type="text/javascript" src="/wiki/skins/common/IEFixes.js?97"></script>
\t\t<meta http-equiv="imagetoolbar" content="no" /><![endif]-->
\t\t<script type= "text/javascript">/*<![CDATA[*/
var skin = "monobook";
var wgPageName = "{page_name}";
var wgNamespaceNumber = 0;
var wgUserLanguage = "en";
function ts_sort(a, b) {{ return (a < b) ? -1 : (a > b) ? 1 : 0; }}
if (wgNamespaceNumber < 0 && skin != "monobook") {{ document.write("<p>" + wgPageName + "</p>"); }}
/*]]>*/</script>
\t\t<script type="text/javascript" src="/wiki/skins/common/wikibits.js?97"><!-- wikibits js --></script>
\t\t<script type="text/javascript" src="/wiki/index.php?title=-&amp;action=raw&amp;gen=js&amp;useskin=monobook"><!-- site js --></script>
\t</head>
<body class="mediawiki ns-0 ltr page-{page_name}">
\t<div id="globalWrapper">
\t\t<div id="column-content">
\t<div id="content">
\t\t<a name="top" id="top"></a>
\t\t<h1 class="firstHeading">@HEADING@</h1>
\t\t<div id="bodyContent">
\t\t\t<h3 id="siteSub">From Kelvara Wiki</h3>
\t\t\t<div id="contentSub"></div>
\t\t\t<div id="jump-to-nav">Jump to: <a href="#column-one">navigation</a>, <a href="#searchInput">search</a></div>\t\t\t<!-- start content -->
"""


def foot(page_name):
    return f"""<!-- Saved in parser cache with key kelvara_wiki:pcache:idhash:{zlib.crc32(page_name.encode()) % 9999}-0!1!0!!en!2 -->
<div class="printfooter">
Retrieved from "<a href="http://{HOST}/wiki/index.php?title={page_name}">http://{HOST}/wiki/index.php?title={page_name}</a>"</div>
\t\t\t<!-- end content -->
\t\t\t<div class="visualClear"></div>
\t\t</div>
\t</div>
\t\t</div>
\t\t<div id="column-one">
\t<div id="p-cactions" class="portlet">
\t\t<h5>Views</h5>
\t\t<div class="pBody">
\t\t\t<ul>
\t\t\t\t <li id="ca-nstab-main" class="selected"><a href="/wiki/index.php?title={page_name}">Article</a></li>
\t\t\t\t <li id="ca-talk" class="new"><a href="/wiki/index.php?title=Talk:{page_name}&amp;action=edit">Discussion</a></li>
\t\t\t\t <li id="ca-history"><a href="/wiki/index.php?title={page_name}&amp;action=history">History</a></li>
\t\t\t</ul>
\t\t</div>
\t</div>
\t<div class="portlet" id="p-logo">
\t\t<a style="background-image: url(/wiki/skins/common/images/kelvara.png);" href="/wiki/index.php?title=Main_Page" title="Visit the Main Page"></a>
\t</div>
\t<script type="text/javascript"> if (window.isMSIE55) fixalpha(); </script>
\t\t<div class='portlet' id='p-navigation'>
\t\t<h5>Navigation</h5>
\t\t<div class='pBody'>
\t\t\t<ul>
\t\t\t\t<li id="n-mainpage"><a href="/wiki/index.php?title=Main_Page">Main Page</a></li>
\t\t\t\t<li id="n-recentchanges"><a href="/wiki/index.php?title=Special:RecentChanges">Recent changes</a></li>
\t\t\t\t<li id="n-randompage"><a href="/wiki/index.php?title=Special:Random">Random page</a></li>
\t\t\t</ul>
\t\t</div>
\t</div>
\t\t<div id="p-search" class="portlet">
\t\t<h5><label for="searchInput">Search</label></h5>
\t\t<div id="searchBody" class="pBody">
\t\t\t<form action="/wiki/index.php" id="searchform"><div>
\t\t\t\t<input type='hidden' name="title" value="Special:Search"/>
\t\t\t\t<input id="searchInput" name="search" type="text" accesskey="f" value="" />
\t\t\t\t<input type='submit' name="go" class="searchButton" id="searchGoButton" value="Go" />
\t\t\t</div></form>
\t\t</div>
\t</div>
\t\t</div><!-- end of the left (by default at least) column -->
\t\t\t<div class="visualClear"></div>
\t\t\t<div id="footer">
\t\t\t\t<div id="f-poweredbyico"><a href="http://www.mediawiki.org/"><img src="/wiki/skins/common/images/poweredby_mediawiki_88x31.png" alt="Powered by MediaWiki" /></a></div>
\t\t\t<ul id="f-list">
\t\t\t\t<li id="lastmod"> This page was last modified 12:04, 3 March 2008.</li>
\t\t\t\t<li id="viewcount">This page has been accessed 1,207 times.</li>
\t\t\t</ul>
\t\t</div>
</div>
<script type="text/javascript">if (window.runOnloadHook) runOnloadHook();</script>
<!-- Served in 0.112 secs. --></body></html>
"""


def edit_section(page_name, number, heading):
    return (f'<div class="editsection" style="float:right;margin-left:5px;">[<a href="/wiki/index.php?'
            f'title={page_name}&amp;action=edit&amp;section={number}" title="Edit section: {heading}">edit</a>]</div>')


def command_page(c):
    page_name = quote(c.title, safe=":_")
    body = []
    if c.summary is not None:
        body.append('<table cellpadding="2" style="font-size:95%;background-color:AliceBlue;">\n'
                    f'<tr>\n<td>{c.summary}</td>\n</tr>\n</table>\n')
    if c.syntax:
        rows = "".join(f'<tr>\n<td width="40"><font color="#6E6E6E">{label}</font></td>\n'
                       f'<td align="left" valign="top">{syntax}</td>\n</tr>\n'
                       for label, syntax in c.syntax)
        body.append(f'<table border="0" cellspacing="4">\n{rows}</table>\n')
    body.append('<table id="toc" class="toc" summary="Contents"><tr><td><div id="toctitle">'
                '<h2>Contents</h2></div>\n<ul>\n<li class="toclevel-1"><a href="#Description">'
                '<span class="tocnumber">1</span> <span class="toctext">Description</span></a></li>\n'
                '</ul>\n</td></tr></table><script type="text/javascript"> if (window.showTocToggle) '
                '{ var tocShowText = "show"; var tocHideText = "hide"; showTocToggle(); } </script>\n')
    if c.description is not None:
        body.append(f'<a name="Description"></a><h2>{edit_section(page_name, 1, "Description")}'
                    f'<span class="mw-headline"> Description </span></h2>\n<p>{c.description}\n</p>\n')
    else:
        body.append(f'<a name="Notes"></a><h2>{edit_section(page_name, 1, "Notes")}'
                    '<span class="mw-headline"> Notes </span></h2>\n<p>No description yet.\n</p>\n')
    if c.example:
        code = "\n".join(c.example)
        body.append(f'<a name="Example"></a><h2>{edit_section(page_name, 2, "Example")}'
                    '<span class="mw-headline"> Example </span></h2>\n'
                    f'<div dir="ltr" style="text-align: left;"><pre class="de1">{code}</pre></div>\n')
    body.append('<div id="catlinks"><p class=\'catlinks\'><a href="/wiki/index.php?title=Special:Categories" '
                'title="Special:Categories">Category</a>: <span dir=\'ltr\'><a href="/wiki/index.php?'
                'title=Category:Commands" title="Category:Commands">Commands</a></span></p></div>\n')
    charset = "iso-8859-1" if c.encoding == "latin-1" else "utf-8"
    text = (head(c.title, page_name) + "".join(body) + foot(page_name))
    text = text.replace("@CHARSET@", charset).replace("@HEADING@", c.name)
    return text.encode(c.encoding)


def member_link(title):
    c = PAGES.get(title)
    link = c.link if c else "/wiki/index.php?title=" + quote(title)
    return f'<li><a href="{link}" title="{title}">{title}</a></li>'


def letter_lists(titles, continued=None):
    """A heading per initial letter, each over a list of its members; a
    letter that goes on from the previous column is marked "cont."."""
    html = []
    initial = None
    for title in titles:
        if title[0] != initial:
            if initial is not None:
                html.append("</ul>")
            heading = title[0] + (" cont." if title[0] == continued else "")
            html.append(f"<h3>{heading}</h3>\n<ul>")
            initial = title[0]
        html.append(member_link(title))
    html.append("</ul>")
    return html


def member_columns(titles):
    """More than six members: three columns in a table."""
    per_column = -(-len(titles) // 3)
    columns = [titles[i:i + per_column] for i in range(0, len(titles), per_column)]
    html = ['<table width="100%"><tr valign="top">']
    previous = None
    for column in columns:
        html += ["<td>"] + letter_lists(column, previous) + ["</td>"]
        previous = column[-1][0]
    html.append("</tr></table>")
    return "\n".join(html)


def member_list(titles):
    """Six members or fewer: plain lists, no table."""
    return "\n".join(letter_lists(titles))


def category_page(name, titles):
    page_name = "Category:" + name
    label = name.replace("_", " ")
    body = [f'<p>Commands of the Kelvara engine for {label.lower()}.\n</p>\n']
    if titles:
        titles = sorted(titles, key=lambda t: t.encode("utf-8"))
        listing = member_columns(titles) if len(titles) > 6 else member_list(titles)
        body.append(f'<div id="mw-pages">\n<h2>Articles in category "{label}"</h2>\n'
                    f'<p>The following {len(titles)} pages are in this category, out of '
                    f'{len(titles)} total.</p>{listing}\n</div>\n')
    body.append('<div id="catlinks"><p class=\'catlinks\'><a href="/wiki/index.php?title=Special:Categories" '
                'title="Special:Categories">Category</a>: <span dir=\'ltr\'><a href="/wiki/index.php?'
                'title=Category:Engine" title="Category:Engine">Engine</a></span></p></div>\n')
    text = head(page_name, page_name) + "".join(body) + foot(page_name)
    return text.replace("@CHARSET@", "utf-8").replace("@HEADING@", page_name).encode()


def missing_page():
    body = ('<div class="noarticletext">\n<p>There is currently no text in this page. You can '
            '<a href="/wiki/index.php?title=Special:Search">search for this page title</a> in other pages.</p>\n'
            '</div>\n')
    text = head(MISSING_PAGE_NAME, "Special:Missing") + body + foot("Special:Missing")
    return text.replace("@CHARSET@", "utf-8").replace("@HEADING@", MISSING_PAGE_NAME).encode()


def latin1(data):
    return data.decode("latin-1")


def expected_run():
    """What the tool must report and list: the kept names per category in
    the order of discovery, and every kept record sorted by name."""
    categories, records, targets = [], [], []
    for name in CATEGORIES:
        titles = sorted(MEMBERS[name], key=lambda t: t.encode("utf-8"))
        targets += ["/wiki/index.php?title=Category:" + name]
        targets += [(PAGES.get(t) or Command(t)).link for t in titles]
        # The page that hangs up is asked for again, twice.
        targets += [Command(t).link for t in titles if t == HANG_UP] * 2
        done = []
        for title in titles:
            c = PAGES.get(title) or Command(title, name="" if title == HANG_UP else MISSING_PAGE_NAME)
            if not c.is_command():
                continue
            record = c.expected()
            done.append(latin1(record["Name"]))
            records.append({k: latin1(v) for k, v in record.items()})
        categories.append({"name": name, "done": done})
    # A stable sort by the names' bytes, as the tool sorts its characters.
    records.sort(key=lambda r: r["Name"].encode("latin-1"))
    return {"host": HOST, "categories": categories, "records": records, "targets": targets,
            "not_fetched": [Command(HANG_UP).link], "status_404": [Command(MISSING).link]}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    pages = os.path.join(args.out, "pages")
    shutil.rmtree(pages, ignore_errors=True)
    os.makedirs(pages)
    for name in CATEGORIES:
        with open(os.path.join(pages, f"Category:{name}.html"), "wb") as f:
            f.write(category_page(name, MEMBERS[name]))
    for c in PAGES.values():
        file_name = c.link.split("title=", 1)[1] + ".html"
        with open(os.path.join(pages, file_name), "wb") as f:
            f.write(command_page(c))
    with open(os.path.join(args.out, "missing.html"), "wb") as f:
        f.write(missing_page())
    with open(os.path.join(args.out, "expected.json"), "w", encoding="ascii") as f:
        json.dump(expected_run(), f, indent=1, ensure_ascii=True)
        f.write("\n")


if __name__ == "__main__":
    main()
