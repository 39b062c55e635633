"""What a screen of the program shows: which screen it is, and the values
the benchmarks and tests read off it.

A view is anything with row(r) (screen row r, 1-based, 80 characters) and
char(r, c); Rows gives both from line(r). The predicates in colour also need
at(row, column, text, fg, bg), as the window's capture has."""


class Rows:
    """row and char from line(r), the text of row r as far as it is known."""

    def line(self, r):
        raise NotImplementedError

    def row(self, r):
        return self.line(r).ljust(80)

    def char(self, r, c):
        return self.row(r)[c - 1]


def title_complete(t, stars):
    """The title screen with every part drawn: stars, banner, lines, scroll
    text and both prompts. `stars` is the star pattern of the top six rows
    that title, menu and high scores draw, as the rules probe gives it
    (Rules.star_rows); columns 1-78 of each are compared."""
    if any(t.row(r + 1)[:78] != stars[r][:78] for r in range(6)):
        return False
    if any("█" not in t.row(r) for r in range(11, 18)):
        return False
    return (t.row(20) == "═" * 80 and t.row(22) == "═" * 80
            and "JOX Software" in t.row(21)
            and "Druk op de spatiebalk" in t.row(24)
            and "[Esc] = Einde" in t.row(25))


def drawn(t):
    """Anything drawn: a glyph or a colour set on some cell. Terminal set-up
    sequences (alternate screen, modes) change nothing here."""
    for line in t.screen.buffer.values():
        for ch in line.values():
            if ch.data != " " or ch.bg != "default" or ch.fg != "default":
                return True
    return False


def title(t):
    return "Druk op de spatiebalk" in t.row(24)


def menu(t):
    return "HOOFDMENU" in t.row(11) and "Maak Uw keuze" in t.row(20)


def instructions(t):
    return "INSTRUKTIES" in t.row(8) and "Druk op een toets" in t.row(24)


def score_table(t):
    return "HOOGSTE SCORES" in t.row(11) and "Druk op een toets" in t.row(22)


def file_error(t):
    return "Bestand niet gevonden" in t.row(16)


def game(t):
    return "Beurt" in t.row(22) and "Score" in t.row(22)


MESSAGES = ("Gefeliciteerd!", "1000 punten bonus", "Spel over", "Druk op een toets")


def message(t):
    """The game's message box text when one is shown, else ''."""
    if not game(t):
        return ""
    text = t.row(12)[28:49].strip()
    return text if text in MESSAGES else ""


def prompt(t):
    return game(t) and "Druk op een toets" in t.row(12)


def name_editor(t):
    return ("HOOGSTE SCORES" in t.row(11) and not t.cursor_hidden()
            and "Druk op een toets" not in t.row(22))


def status_number(t, column):
    text = t.row(22)[column - 1:column + 4].strip()
    try:
        return int(text)
    except ValueError:
        return None


def turn(t):
    return status_number(t, 17)


def score(t):
    return status_number(t, 66)


# The same screens with their texts in the PC colours they are drawn in.
def title_in_colour(s):
    return (s.at(24, 30, "Druk op de spatiebalk", 15, 0) and s.at(25, 34, "[Esc] = Einde", 7, 0)
            and s.at(20, 1, "═" * 80, 15, 0) and s.at(1, 1, "   * *   * * *", 11, 0))


def menu_in_colour(s):
    return (s.at(11, 33, "HOOFDMENU", 15, 0) and s.at(14, 30, "1. Zwerpel spelen", 15, 0)
            and s.at(17, 30, "9. Einde programma", 15, 0))


def instructions_in_colour(s):
    return s.at(8, 7, "INSTRUKTIES", 15, 0) and s.at(22, 7, "U kunt het spel tussentijds afbreken", 15, 0)


def table_in_colour(s):
    return (s.at(11, 31, "HOOGSTE SCORES", 15, 0) and s.at(14, 26, " 1.", 15, 0)
            and s.at(19, 26, " 6.", 15, 0) and any("Druk op een toets" in s.row(r) for r in range(1, 26)))
