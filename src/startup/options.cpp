/*
 * Turns the command line into an Options, or into an exit status when the program should stop at
 * once. parse_options lets getopt_long walk the arguments, then checks what can only be judged
 * once all are read: options that exclude each other and words left over. Errors go through
 * refusal or a fixed text to say, each as one line. The results of getopt_long travel in its
 * globals optind, optarg and optopt, so refusal must run before another call changes them.
 */
#include "startup/options.hpp"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "startup/messages.hpp"

#ifndef ZWERPEL_VERSION
#error "ZWERPEL_VERSION comes from the build"
#endif

namespace zwerpel::startup {

namespace {

// --help prints this and then kHelp, so an option added to the tables below needs a place in both
// texts.
constexpr const char* kUsage =
    "Gebruik: zwerpel [-h] [-V] [-w | --terminal] [--data-dir MAP]\n"
    "                 [--replay BESTAND|N | --timedemo BESTAND | --link BESTAND [ADRES]]\n";

constexpr const char* kHelp =
    "Zwerpel: een slang loopt vanzelf over een veld van puntjes en draait op\n"
    "schuine afbuigers; U klapt de afbuigers van een rij om en ontwijkt het monster.\n"
    "\n"
    "  -h, --help          deze hulp tonen\n"
    "  -V, --version       de versie tonen\n"
    "  -w, --window        in een eigen venster spelen\n"
    "      --terminal      in de terminal spelen (zonder keuze: in de terminal\n"
    "                      waarin het spel start, anders in een venster)\n"
    "      --data-dir MAP  de scores in MAP/ZWERPEL.HS bijhouden\n"
    "      --replay BESTAND  een demo bekijken (met -w in een venster)\n"
    "      --replay N      het bewaarde spel van plaats N (1-6) van de tabel bekijken,\n"
    "                      0: het laatst gespeelde spel\n"
    "      --timedemo BESTAND  een demo zo snel mogelijk afspelen, zonder beeld,\n"
    "                      en tikken, beelden, tijd en tikken per seconde tonen\n"
    "      --link BESTAND [ADRES]  het adres van de pagina met de demo erin tonen\n"
    "                      (zonder ADRES alleen het stuk na #)\n"
    "\n"
    "Toetsen: spatie van titel naar menu; 1 spelen, 2 instrukties, 3 scores,\n"
    "9 einde; in het spel klappen 1-9, 0 en - de afbuigers van rij 1-11 om;\n"
    "Esc breekt af.\n"
    "\n"
    "Demo's: elk spel wordt opgenomen; ZWERPEL.DEM naast ZWERPEL.HS bewaart het\n"
    "spel van elke plaats in de tabel en het laatste spel. In de scores van keuze 3\n"
    "speelt de toets van een plaats (1-6) haar spel af. Tijdens het afspelen:\n"
    "spatie pauze, + en - sneller en trager (1/4x tot 16x), . een tik verder\n"
    "tijdens de pauze, Esc stopt.\n"
    "\n"
    "Scores: ZWERPEL.HS in de huidige map; staat die daar niet, dan in\n"
    "${XDG_DATA_HOME:-~/.local/share}/zwerpel, dat de meegeleverde tabel krijgt\n"
    "zolang het er geen heeft. ZWERPEL_DATA_DIR werkt als --data-dir.\n"
    "Het scherm moet minstens 80 x 25 zijn; zie man 6 zwerpel.\n";

// Numbered from 256, above any character code, so that an option without a short letter cannot be
// mistaken for one that has it. refusal relies on this too when it tests optopt >= 256.
enum LongOnly { kTerminal = 256, kDataDir, kReplay, kTimedemo, kLink };

// Starts with its own separator, to be appended straight to a message. As box_lines cuts at "; ",
// the hint would get a line of its own in a message box.
constexpr const char* kSeeHelp = "; zwerpel --help toont de opties";

// The line for an option getopt_long refused (it says nothing itself, as
// its own lines are English). `word` is the argument it was reading; in a
// group of short options it may be the one before, so a refused short
// letter is named by optopt alone.
std::string refusal(int answer, const char* word) {
    // A ':' answer means the value is missing, and optopt then holds the code of the option that
    // wanted it. Of the options that take a value, only --data-dir asks for a folder.
    if (answer == ':') {
        if (optopt == kDataDir) return in_quotes(word) + " vraagt een map: zwerpel --data-dir MAP";
        return in_quotes(word) + " vraagt een bestand" + kSeeHelp;
    }
    // A long option that is not in the table leaves optopt at 0, so only the word itself can name
    // it.
    if (optopt == 0) return "onbekende optie " + in_quotes(word) + kSeeHelp;
    // A known option's letter can only be refused for a value it was given
    // (--help=x); an unknown one is never a known letter.
    if (optopt >= 256 || std::strchr("hVw", optopt) != nullptr)
        return "de optie " + in_quotes(word) + " neemt geen waarde" + kSeeHelp;
    // For "-xw" this names "-x", whichever argument word happens to be.
    return "onbekende optie " + in_quotes(std::string("-") + static_cast<char>(optopt)) + kSeeHelp;
}

}  // namespace

// Options met before an error stay filled in, so the caller should use `options` only when nothing
// is returned.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
    static const option kLong[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"window", no_argument, nullptr, 'w'},
        {"terminal", no_argument, nullptr, kTerminal},
        {"data-dir", required_argument, nullptr, kDataDir},
        {"replay", required_argument, nullptr, kReplay},
        {"timedemo", required_argument, nullptr, kTimedemo},
        {"link", required_argument, nullptr, kLink},
        {nullptr, 0, nullptr, 0},
    };
    // Without options getopt_long is not called: the terminal game, started
    // plainly, does not fault libc's option parser into memory.
    if (argc <= 1) return std::nullopt;
    // optind is where scanning starts, just after the program's name; opterr at 0 silences the
    // library's own messages, leaving refusal to word them.
    optind = 1;
    opterr = 0;
    for (;;) {
        // The leading colon in the short options makes a missing value come back as ':' rather
        // than '?', which refusal needs to tell the two apart.
        const int option = getopt_long(argc, argv, ":hVw", kLong, nullptr);
        if (option == -1) break;
        switch (option) {
            // Help and version answer as soon as they are reached: an error further along the line
            // goes unseen, while one before them has already returned 2.
            case 'h':
                std::fputs(kUsage, stdout);
                std::fputs(kHelp, stdout);
                return 0;
            case 'V':
                std::puts("zwerpel " ZWERPEL_VERSION);
                return 0;
            // Each choice of front end overwrites the previous one, so with "-w --terminal" the
            // terminal wins.
            case 'w':
                options.front_end = FrontEnd::Window;
                break;
            case kTerminal:
                options.front_end = FrontEnd::Terminal;
                break;
            case kDataDir:
                // optarg points into argv; the assignment copies the text into a string that
                // Options owns.
                options.data_dir = optarg;
                break;
            case kReplay:
                options.replay = optarg;
                break;
            case kTimedemo:
                options.timedemo = optarg;
                break;
            case kLink:
                options.link = optarg;
                break;
            default:
                // By the time a long option is refused optind has moved past it, so the word to
                // quote is the one before.
                say(refusal(option, argv[optind - 1]));
                return 2;
        }
    }
    // --link takes the page's address after its file.
    if (options.link && optind < argc) options.link_base = argv[optind++];
    // Counted after the loop, so the order of the options does not matter; the same one given
    // twice counts once, and its last value holds.
    if ((options.replay ? 1 : 0) + (options.timedemo ? 1 : 0) + (options.link ? 1 : 0) > 1) {
        say("--replay, --timedemo en --link gaan niet samen" + std::string(kSeeHelp));
        return 2;
    }
    // With "--link a b c" the address took b, so c is the stray word; without --link the first
    // plain word is already refused.
    if (optind < argc) {
        say("onverwacht argument " + in_quotes(argv[optind]) + kSeeHelp);
        return 2;
    }
    return std::nullopt;
}

}  // namespace zwerpel::startup
