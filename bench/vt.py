"""A terminal emulator for the benchmark: pyte, plus what ncurses sends for
xterm-256color that pyte lacks (REP, CSI b), and colours kept as exact palette
numbers so that a change of colour is a change of the cell. bound.py prices
the changes between two of its screens.
"""
import pyte

ROWS, COLS = 25, 80


class Screen(pyte.Screen):
    """pyte's screen with REP and exact SGR colours.

    Cell attributes: fg and bg are palette numbers as strings ("0".."255") or
    "default"; bold, reverse, underscore as usual; blink is kept in the
    "italics" field (the program never uses italics)."""

    def __init__(self, columns=COLS, lines=ROWS):
        super().__init__(columns, lines)
        self.last_char = None

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_char = data[-1]

    def repeat_last(self, count=1, *args, **kwargs):
        if self.last_char is not None:
            super().draw(self.last_char * max(1, count))

    def select_graphic_rendition(self, *attrs, **kwargs):
        if kwargs.get("private"):
            return
        attrs = list(attrs) or [0]
        a = self.cursor.attrs._asdict()
        i = 0
        while i < len(attrs):
            p = attrs[i]
            if p == 0:
                a.update(fg="default", bg="default", bold=False, italics=False,
                         underscore=False, reverse=False, strikethrough=False)
            elif p == 1:
                a["bold"] = True
            elif p == 22:
                a["bold"] = False
            elif p in (5, 6):
                a["italics"] = True      # blink
            elif p == 25:
                a["italics"] = False
            elif p == 4:
                a["underscore"] = True
            elif p == 24:
                a["underscore"] = False
            elif p == 7:
                a["reverse"] = True
            elif p == 27:
                a["reverse"] = False
            elif 30 <= p <= 37:
                a["fg"] = str(p - 30)
            elif p == 39:
                a["fg"] = "default"
            elif 40 <= p <= 47:
                a["bg"] = str(p - 40)
            elif p == 49:
                a["bg"] = "default"
            elif 90 <= p <= 97:
                a["fg"] = str(p - 90 + 8)
            elif 100 <= p <= 107:
                a["bg"] = str(p - 100 + 8)
            elif p in (38, 48) and i + 1 < len(attrs):
                key = "fg" if p == 38 else "bg"
                if attrs[i + 1] == 5 and i + 2 < len(attrs):
                    a[key] = str(attrs[i + 2])
                    i += 2
                elif attrs[i + 1] == 2 and i + 4 < len(attrs):
                    a[key] = "#%02x%02x%02x" % tuple(attrs[i + 2:i + 5])
                    i += 4
            i += 1
        self.cursor.attrs = self.cursor.attrs._replace(**a)


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi)
    csi["b"] = "repeat_last"
    events = pyte.ByteStream.events | {"repeat_last"}


class Terminal:
    def __init__(self, respond=None):
        self.screen = Screen()
        if respond is not None:
            self.screen.write_process_input = respond
        self.stream = Stream(self.screen)

    def feed(self, data):
        self.stream.feed(data)

    def row(self, r):
        """Text of screen row r (1-based)."""
        line = self.screen.buffer[r - 1]
        return "".join(line[x].data for x in range(COLS))

    def char(self, r, c):
        return self.screen.buffer[r - 1][c - 1].data

    def cell(self, r, c):
        return self.screen.buffer[r - 1][c - 1]

    def text(self):
        return [self.row(r) for r in range(1, ROWS + 1)]

    def snapshot(self):
        buf = self.screen.buffer
        return tuple(tuple(buf[y][x] for x in range(COLS)) for y in range(ROWS))

    def cursor_state(self):
        c = self.screen.cursor
        return (c.y, c.x, c.attrs)

    def cursor_hidden(self):
        return self.screen.cursor.hidden
