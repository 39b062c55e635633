// The attributes the terminal draws with, and the sequences that change
// them: where the terminal speaks ANSI SGR (all of xterm, tmux, screen and
// the linux console do), one sequence with only the attributes that change,
// or a reset and what differs from the defaults when that is shorter; else
// the terminal's own sequences one by one, resetting to switch bold or
// blink off.
#pragma once

#include <string>
#include <vector>

#include "console/types.hpp"
#include "platform/terminal/render/term_caps.hpp"

namespace zwerpel::terminal {

struct Pen {
    bool known = false;  // false: the terminal's attributes are not known
    int fg = -1;         // index into the foregrounds, -1 the terminal's default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool operator==(const Pen&) const = default;
};

class PenWriter {
public:
    PenWriter() = default;
    // `blink_attribute`: blinking cells get the terminal's blink (else the
    // renderer blinks them itself and they are drawn plain).
    PenWriter(const TermCaps* caps, bool blink_attribute);

    // The pen that draws `cell` right, changing as little of `from` as it
    // can: of a blank only the background shows.
    Pen target(const Pen& from, const Cell& cell) const;
    // Whether `from` draws `cell` right as it is.
    bool draws(const Pen& from, const Cell& cell) const;
    // Bytes that change `from` into `to`, and their number.
    void write(std::string& out, const Pen& from, const Pen& to) const;
    int cost(const Pen& from, const Pen& to) const;

private:
    bool same_fg(int a, int b) const;
    void write_ansi(std::string& out, const Pen& from, const Pen& to) const;
    void write_own(std::string& out, const Pen& from, const Pen& to) const;
    // Hands each of the terminal's own sequences that change `from` into
    // `to` to `add`, in order.
    template <class Add>
    void own_sequences(const Pen& from, const Pen& to, Add add) const;

    const TermCaps* caps_ = nullptr;
    bool blink_attribute_ = false;
    // The SGR parameters of each colour when the terminal speaks ANSI SGR;
    // empty otherwise.
    std::vector<std::string> fg_params_;
    std::vector<std::string> bg_params_;
};

}  // namespace zwerpel::terminal
