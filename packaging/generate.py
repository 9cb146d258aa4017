#!/usr/bin/env python3
"""Fills a manual page frame, the bash completion template or the AppStream
metadata template from the converter's description of itself
(CONVERTER --help-data, see cli/help_data.hpp).

    generate.py man  CONVERTER FRAME OUTPUT [NAME=VALUE ...]   (also writes OUTPUT.gz)
    generate.py bash CONVERTER TEMPLATE OUTPUT
    generate.py xml  CONVERTER TEMPLATE OUTPUT [NAME=VALUE ...]
    generate.py deb  CONVERTER TEMPLATE OUTPUT

A frame or template holds @NAME@ marks. From the data come, for a manual page,
@ABOUT@, @NOTES@, @OPTIONS@, @FORMATS@ and @EXIT_STATUS@; for the completion
@OPTIONS@, @VALUE_OPTIONS@, @VALUE_SETS@ and @READ_EXTENSIONS@; for the
metadata @FORMAT_ITEMS@; for the Debian package's description @FORMAT_LINES@. NAME=VALUE arguments give further marks (@VERSION@,
@PROGRAM_DIR@). A mark left unfilled is an error, so a frame and this script
cannot drift apart unseen. Only the standard library is used.
"""

import gzip
import re
import subprocess
import sys

DATA_HEADER = "waymarkshift-convert help data 1"


class Option:
    def __init__(self, names, value_name, description, default, values):
        self.names = names.split(",")
        self.value_name = value_name
        self.description = description
        self.default = default
        self.values = [v for v in values.split("|") if v]


def read_data(program):
    data = {"about": "", "notes": [], "options": [], "read": [], "write": [], "exit": []}
    run = subprocess.run([program, "--help-data"], stdout=subprocess.PIPE, check=True)
    lines = run.stdout.decode("utf-8", "replace").splitlines()
    path = program + " --help-data"
    if not lines or lines[0] != DATA_HEADER:
        sys.exit("%s: not the converter's help data (first line %r)" % (path, lines[0] if lines else ""))
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        kind, rest = fields[0], fields[1:]
        expected = {"about": 1, "note": 1, "option": 5, "read": 2, "write": 2, "exit": 2}.get(kind)
        if expected is None or len(rest) != expected:
            sys.exit("%s:%d: unexpected record %r" % (path, number, line))
        if kind == "about":
            data["about"] = rest[0]
        elif kind == "note":
            data["notes"].append(rest[0])
        elif kind == "option":
            data["options"].append(Option(*rest))
        else:
            data[kind].append(tuple(rest))
    return data


# ---------------------------------------------------------------- manual pages

def roff_text(text):
    """Text for a roff line: backslashes escaped, a leading dot or quote made
    literal, and the hyphens of options and negative numbers made minus signs."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![\w-])-(?=[\w-])", r"\\-", text)
    text = re.sub(r"(?<=\\-)-", r"\\-", text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def roff_option(option):
    names = ", ".join("\\fB%s\\fR" % roff_text(name) for name in option.names)
    if option.value_name:
        names += " \\fI%s\\fR" % roff_text(option.value_name)
    lines = [".TP", names, roff_text(option.description)]
    if option.values and not all(value in option.description for value in option.values):
        lines += [".br", roff_text("Values: " + ", ".join(option.values) + ".")]
    if option.default and "default" not in option.description.lower():
        lines += [".br", roff_text("Default: " + option.default + ".")]
    return "\n".join(lines)


def format_name(description):
    """"TomTom Overlays (*.ov2)" without its pattern."""
    return re.sub(r"\s*\(\*\.[^)]*\)\s*$", "", description)


def format_rows(data):
    """(name, extension, reads, writes), one per extension, readers first in their order."""
    rows = {}
    for extension, description in data["read"]:
        rows.setdefault(extension, [format_name(description), False, False])[1] = True
    for extension, description in data["write"]:
        rows.setdefault(extension, [format_name(description), False, False])[2] = True
    return [(name, extension, reads, writes) for extension, (name, reads, writes) in rows.items()]


def roff_formats(data):
    """A tbl table of the formats."""
    lines = [".TS", "tab(\t);", "l l l l.", "\\fBformat\\fR\t\\fBextension\\fR\t\\fBread\\fR\t\\fBwrite\\fR", "_"]
    for name, extension, reads, writes in format_rows(data):
        lines.append("%s\t.%s\t%s\t%s" % (roff_text(name), roff_text(extension),
                                          "yes" if reads else "no", "yes" if writes else "no"))
    lines.append(".TE")
    return "\n".join(lines)


def man_marks(data):
    return {
        "ABOUT": roff_text(data["about"]),
        "NOTES": "\n.PP\n".join(roff_text(note) for note in data["notes"]),
        "OPTIONS": "\n".join(roff_option(option) for option in data["options"]),
        "FORMATS": roff_formats(data),
        "EXIT_STATUS": "\n".join(".TP\n.B %s\n%s" % (status, roff_text(meaning))
                                 for status, meaning in data["exit"]),
    }


# ---------------------------------------------------------------- AppStream metadata

def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def xml_marks(data):
    items = []
    for name, extension, reads, writes in format_rows(data):
        items.append("      <li>%s (.%s): %s</li>" % (xml_text(name), xml_text(extension),
                                                    format_use(reads, writes)))
    return {"FORMAT_ITEMS": "\n".join(items)}


# ---------------------------------------------------------------- Debian package description

def format_use(reads, writes):
    return "read and written" if reads and writes else "read" if reads else "written"


def deb_marks(data):
    """One line a format, indented so that package managers show the list as it is."""
    lines = [" - %s (.%s): %s" % (name, extension, format_use(reads, writes))
             for name, extension, reads, writes in format_rows(data)]
    for line in lines:
        if len(line) > 79:
            sys.exit("the description line %r is too long for a package manager" % line)
    return {"FORMAT_LINES": "\n".join(lines)}


# ---------------------------------------------------------------- bash completion

def bash_word(text):
    """text as one single-quoted bash word."""
    return "'" + text.replace("'", "'\\''") + "'"


def bash_marks(data):
    names = [name for option in data["options"] for name in option.names]
    valued = [name for option in data["options"] if option.value_name for name in option.names]
    sets = ["        %s) values=(%s) ;;" % ("|".join(option.names), " ".join(bash_word(v) for v in option.values))
            for option in data["options"] if option.value_name and option.values]
    for name in names:
        if not re.fullmatch(r"-[\w-]+", name):
            sys.exit("option name %r cannot stand in a bash pattern" % name)
    for extension, _ in data["read"]:
        if not re.fullmatch(r"\w+", extension):
            sys.exit("extension %r cannot stand in the completion's list" % extension)
    return {
        "OPTIONS": " ".join(names),
        "VALUE_OPTIONS": "|".join(valued) if valued else "''",
        "VALUE_SETS": "\n".join(sets) if sets else "        *) ;;",
        "READ_EXTENSIONS": " ".join(extension.lower() for extension, _ in data["read"]),
    }


# ----------------------------------------------------------------

def fill(template, marks):
    def replace(match):
        name = match.group(1)
        if name not in marks:
            sys.exit("no value for the mark @%s@" % name)
        return marks[name]
    return re.sub(r"@([A-Z_]+)@", replace, template)


def main(argv):
    makers = {"man": man_marks, "bash": bash_marks, "xml": xml_marks, "deb": deb_marks}
    if len(argv) < 5 or argv[1] not in makers:
        sys.exit(__doc__)
    kind, program, template_path, output_path = argv[1:5]
    marks = makers[kind](read_data(program))
    for argument in argv[5:]:
        name, _, value = argument.partition("=")
        marks[name] = value
    with open(template_path, encoding="utf-8") as f:
        text = fill(f.read(), marks)
    with open(output_path, "w", encoding="utf-8") as f:
        f.write(text)
    if kind == "man":
        # Compressed as Debian installs manual pages: best compression, no
        # file name or time stamp in the header, so the same page gives the same bytes.
        with open(output_path + ".gz", "wb") as f:
            f.write(gzip.compress(text.encode("utf-8"), compresslevel=9, mtime=0))


if __name__ == "__main__":
    main(sys.argv)
