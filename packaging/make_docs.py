#!/usr/bin/env python3
"""Manual pages and bash completion made from the programs' own --help texts at build time, so
they list exactly the commands and options the built programs have.

  make_docs.py man PROGRAM BINARY EXTRA VERSION OUT   a manual page (section 1), also OUT.gz
  make_docs.py completion BINARY OUT                   bash completion for tensa42-cli

EXTRA holds what --help does not say (description, exit status, environment, files, examples)
in the help texts' own layout; a line "## NAME" starts the section NAME.
"""

import functools
import gzip
import os
import re
import subprocess
import sys

# Data files of the program, offered where a command takes a FILE.
DATA_EXTENSIONS = ["t42", "v42"]


@functools.lru_cache(maxsize=None)
def run_help(binary, *args):
    # Leak reports of a sanitizer build are for the tests, not for the pages.
    env = dict(os.environ, LC_ALL="C", QT_QPA_PLATFORM="offscreen",
               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    result = subprocess.run([binary, *args, "--help"], env=env, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"make_docs: '{binary} {' '.join(args)} --help' failed: {result.stderr}")
    return result.stdout


def cli_commands(binary):
    """(name, summary) of every command the tool lists in its help."""
    text = run_help(binary)
    commands = []
    listing = False
    for line in text.splitlines():
        if line.startswith("Commands:"):
            listing = True
        elif listing:
            match = re.match(r"^  (\S+)\s+(.*)$", line)
            if not match:
                break
            commands.append((match.group(1), match.group(2)))
    if not commands:
        sys.exit("make_docs: no commands in the help of " + binary)
    return commands


# ---- roff ----------------------------------------------------------------------------------

def escape(text):
    text = text.replace("\\", "\\e")
    # Dashes that start an option or stand alone are minus signs; hyphens inside words stay.
    text = re.sub(r"(^|(?<=[\s\[(|'\"=,]))-", r"\\-", text)
    text = re.sub(r"(?<=\\-)-", r"\\-", text)
    return text


def line_start(text):
    """A text line that roff must not take for a request."""
    return "\\&" + text if text[:1] in (".", "'") else text


def blocks(text):
    block = []
    for line in text.rstrip("\n").split("\n"):
        if line.strip():
            block.append(line.rstrip())
        elif block:
            yield block
            block = []
    if block:
        yield block


def indent(line):
    return len(line) - len(line.lstrip(" "))


def format_text(text):
    """Help-text layout to roff: usage lines and examples unfilled, "  TERM   text" lists as
    tagged paragraphs, everything else as filled paragraphs."""
    out = []
    for block in blocks(text):
        if block[0].lower().startswith("usage:") or block[0].lstrip().startswith("$ "):
            base = min(indent(line) for line in block)
            out.append(".PP")
            out.append(".nf")
            out += [line_start(escape(line[base:])) for line in block]
            out.append(".fi")
            continue
        in_paragraph = False
        desc_column = None  # column of the current list item's text
        for line in block:
            item = re.match(r"^( {1,8})(\S(?:.*?\S)??)(?: {2,}(\S.*))?$", line)
            continuation = desc_column is not None and indent(line) >= min(desc_column, 9)
            if indent(line) == 0:
                if not in_paragraph:
                    out.append(".PP")
                in_paragraph, desc_column = True, None
                out.append(line_start(escape(line)))
            elif item and not continuation:
                in_paragraph = False
                desc_column = len(line) - len(item.group(3)) if item.group(3) else 99
                out.append(".TP")
                out.append(line_start("\\fB" + escape(item.group(2)) + "\\fR"))
                if item.group(3):
                    out.append(line_start(escape(item.group(3))))
            else:
                out.append(line_start(escape(line.strip())))
    return out


def read_extra(path):
    """Sections of the extra file in their order: [(NAME, text)]."""
    sections = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                sections.append([line[3:].strip(), ""])
            elif sections:
                sections[-1][1] += line
    return [(name, text) for name, text in sections]


def man_page(program, binary, extra_path, version):
    extra = dict(read_extra(extra_path))
    name_line = extra.pop("NAME").strip()
    out = [
        '.\\" Made from the help texts of ' + program + " at build time.",
        f'.TH {program.upper()} 1 "" "tensa42 {version}" "User Commands"',
        ".nh",
        ".ad l",
        ".SH NAME",
        escape(name_line),
        ".SH SYNOPSIS",
    ]
    if program == "tensa42-cli":
        commands = cli_commands(binary)
        top = run_help(binary)
        out += [".nf", f"\\fB{program}\\fR \\fICOMMAND\\fR [\\fIOPTIONS\\fR]",
                f"\\fB{program}\\fR \\fICOMMAND\\fR \\-\\-help",
                f"\\fB{program}\\fR \\-\\-help | \\-\\-version", ".fi"]
        out += [".SH DESCRIPTION"]
        intro = top.split("Commands:")[0]
        intro = "\n".join(l for l in intro.splitlines() if not l.lower().startswith("usage:"))
        out += format_text(intro)
        if "DESCRIPTION" in extra:
            out += format_text(extra.pop("DESCRIPTION"))
        out += [".SH COMMANDS"]
        for name, summary in commands:
            out.append(f'.SS "{escape(name)}"')
            out.append(line_start(escape(summary[:1].upper() + summary[1:] + ".")))
            out += format_text(run_help(binary, name))
    else:
        help_text = run_help(binary)
        usage = []
        rest = help_text
        parts = list(blocks(help_text))
        if parts and parts[0][0].lower().startswith("usage:"):
            usage = parts[0]
            rest = help_text.split("\n\n", 1)[1] if "\n\n" in help_text else ""
        out.append(".nf")
        for line in usage:
            line = re.sub(r"^[Uu]sage: *", "", line).strip()
            out.append(line_start(escape(line)))
        out.append(".fi")
        out.append(".SH DESCRIPTION")
        if "DESCRIPTION" in extra:
            out += format_text(extra.pop("DESCRIPTION"))
        # A help that is only a list of options gets a section of its own.
        if rest.startswith(" "):
            out.append(".SH OPTIONS")
        out += format_text(rest)
    for name in ["EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"]:
        if name in extra:
            out.append(f'.SH "{name}"' if " " in name else f".SH {name}")
            out += format_text(extra.pop(name))
    for name, text in extra.items():
        out.append(f'.SH "{name}"')
        out += format_text(text)
    return "\n".join(out) + "\n"


# ---- completion ----------------------------------------------------------------------------

OPTION = re.compile(r"^--?[A-Za-z][\w-]*$")


def value_action(form):
    """What to offer for a value written as FORM in a usage line."""
    if form is None:
        return ("none", "")
    form = form.rstrip(".")
    extensions = re.findall(r"\w\.(\w+)", form)
    if extensions:
        return ("files", "|".join(sorted(set(extensions))))
    words = form.split("|")
    if all(re.match(r"^[a-z][a-z0-9_-]*$", w) for w in words) and len(words) > 1:
        return ("words", " ".join(words))
    names = set(w.upper() for w in words)
    if names & {"FILE", "FOLDER", "DIR", "RAW", "OUT", "PATH", "SCRIPT"}:
        return ("files", "")
    return ("none", "")


def command_shape(binary, name):
    """Options (with the action for their value, None for flags) and positional actions of a
    command, read from its usage lines and its list of options."""
    text = run_help(binary, name)
    usage_block = next(blocks(text))
    usage = " ".join(usage_block)
    usage = re.sub(r"^[Uu]sage:\s*\S+\s+" + re.escape(name), "", usage)
    tokens = usage.replace("[", " ").replace("]", " ").split()
    options = {}
    positional = []
    i = 0
    while i < len(tokens):
        token = tokens[i]
        if OPTION.match(token):
            value = None
            if i + 1 < len(tokens) and not tokens[i + 1].startswith("-"):
                value = tokens[i + 1]
                i += 1
                # further words of a multi-value option ("--recalc XL XR")
                while i + 1 < len(tokens) and re.match(r"^[A-Z][A-Z0-9_]*$", tokens[i + 1]):
                    i += 1
            options[token] = value_action(value) if value is not None else None
        elif token.startswith("-") and "|" in token:
            pass  # "--help | --version"
        elif token != "...":
            repeat = token.endswith("...")
            form = token.rstrip(".")
            kinds = set(form.split("|"))
            if kinds & {"FILE", "FOLDER"}:
                action = ("data", "|".join(DATA_EXTENSIONS))
            else:
                action = value_action(form)
            positional.append((action, repeat))
        i += 1
    # Options the usage lines leave out but the list names.
    for line in text.splitlines():
        match = re.match(r"^ {1,8}((?:-\w, )?--?[A-Za-z][\w-]*)(?: ([^ ].*?))?(?: {2,}|$)", line)
        if match:
            for option in re.split(r",\s*", match.group(1)):
                if option not in options:
                    value = match.group(2)
                    options[option] = value_action(value.split()[0]) if value else None
    options.setdefault("--help", None)
    return options, positional


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def completion(binary):
    commands = [name for name, _ in cli_commands(binary)]
    out = [
        "# bash completion for tensa42-cli, made from its help texts at build time.",
        "",
        "_tensa42_cli_files()",
        "{",
        "    # $1: extensions (\"t42|v42\"), empty for any file; folders are always offered",
        "    local IFS=$'\\n' extglob",
        "    compopt -o filenames 2>/dev/null",
        "    if [ -n \"$1\" ]; then",
        "        shopt -q extglob && extglob=1",
        "        shopt -s extglob",
        "        local upper=${1^^}",
        "        COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X \"!*.@($1|$upper)\" -- \"$cur\"))",
        "        [ -n \"$extglob\" ] || shopt -u extglob",
        "    else",
        "        COMPREPLY=($(compgen -f -- \"$cur\"))",
        "    fi",
        "}",
        "",
        "_tensa42_cli_offer()",
        "{",
        "    case $1 in",
        "    words) COMPREPLY=($(compgen -W \"$2\" -- \"$cur\")) ;;",
        "    files) _tensa42_cli_files \"$2\" ;;",
        "    data) _tensa42_cli_files \"$2\" ;;",
        "    *) COMPREPLY=() ;;",
        "    esac",
        "}",
        "",
        "_tensa42_cli()",
        "{",
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}",
        "    COMPREPLY=()",
        "    if [ \"$COMP_CWORD\" -eq 1 ]; then",
        "        COMPREPLY=($(compgen -W " + quote(" ".join(commands + ["--help", "--version"]))
        + " -- \"$cur\"))",
        "        return",
        "    fi",
        "    # Per command: its options, those that take a value and what to offer for it, and",
        "    # what to offer for each positional argument (the last one repeats when marked).",
        "    local options='' valued=() positional=() repeat_last=0",
        "    case ${COMP_WORDS[1]} in",
    ]
    for name in commands:
        options, positional = command_shape(binary, name)
        valued = []
        for option, action in sorted(options.items()):
            if action is not None:
                valued.append(quote(f"{option}:{action[0]}:{action[1]}"))
        out.append(f"    {quote(name)})")
        out.append(f"        options={quote(' '.join(sorted(options)))}")
        out.append(f"        valued=({' '.join(valued)})")
        out.append("        positional=(" + " ".join(quote(f"{a[0]}:{a[1]}") for a, _ in positional)
                   + ")")
        if positional and positional[-1][1]:
            out.append("        repeat_last=1")
        out.append("        ;;")
    out += [
        "    *) return ;;",
        "    esac",
        "    local entry",
        "    for entry in \"${valued[@]}\"; do",
        "        if [ \"${entry%%:*}\" = \"$prev\" ]; then",
        "            local rest=${entry#*:}",
        "            _tensa42_cli_offer \"${rest%%:*}\" \"${rest#*:}\"",
        "            return",
        "        fi",
        "    done",
        "    if [[ $cur == -* ]]; then",
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))",
        "        return",
        "    fi",
        "    # Which positional argument this is: words that are neither options nor their values.",
        "    local i n=0 word skip=0",
        "    for ((i = 2; i < COMP_CWORD; i++)); do",
        "        word=${COMP_WORDS[i]}",
        "        if [ $skip -eq 1 ]; then skip=0; continue; fi",
        "        if [[ $word == -?* ]]; then",
        "            for entry in \"${valued[@]}\"; do",
        "                [ \"${entry%%:*}\" = \"$word\" ] && skip=1",
        "            done",
        "            continue",
        "        fi",
        "        n=$((n + 1))",
        "    done",
        "    if [ $n -ge ${#positional[@]} ]; then",
        "        [ $repeat_last -eq 1 ] || return",
        "        n=$((${#positional[@]} - 1))",
        "    fi",
        "    entry=${positional[n]}",
        "    _tensa42_cli_offer \"${entry%%:*}\" \"${entry#*:}\"",
        "}",
        "",
        "complete -F _tensa42_cli tensa42-cli",
    ]
    return "\n".join(out) + "\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) == 7 and argv[1] == "man":
        page = man_page(argv[2], argv[3], argv[4], argv[5])
        write(argv[6], page)
        # Installed compressed, as Debian wants: best compression, no name or time stamp.
        with open(argv[6] + ".gz", "wb") as f:
            f.write(gzip.compress(page.encode("utf-8"), compresslevel=9, mtime=0))
    elif len(argv) == 4 and argv[1] == "completion":
        write(argv[3], completion(argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
