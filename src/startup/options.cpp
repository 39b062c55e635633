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

constexpr const char* kUsage = "Gebruik: zwerpel [-h] [-V] [-w | --terminal] [--data-dir MAP]\n";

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
    "\n"
    "Toetsen: spatie van titel naar menu; 1 spelen, 2 instrukties, 3 scores,\n"
    "9 einde; in het spel klappen 1-9, 0 en - de afbuigers van rij 1-11 om;\n"
    "Esc breekt af.\n"
    "\n"
    "Scores: ZWERPEL.HS in de huidige map; staat die daar niet, dan in\n"
    "${XDG_DATA_HOME:-~/.local/share}/zwerpel, dat de meegeleverde tabel krijgt\n"
    "zolang het er geen heeft. ZWERPEL_DATA_DIR werkt als --data-dir.\n"
    "Het scherm moet minstens 80 x 25 zijn; zie man 6 zwerpel.\n";

enum LongOnly { kTerminal = 256, kDataDir };

constexpr const char* kSeeHelp = "; zwerpel --help toont de opties";

// The line for an option getopt_long refused (it says nothing itself, as
// its own lines are English). `word` is the argument it was reading; in a
// group of short options it may be the one before, so a refused short
// letter is named by optopt alone.
std::string refusal(int answer, const char* word) {
    if (answer == ':') return in_quotes(word) + " vraagt een map: zwerpel --data-dir MAP";
    if (optopt == 0) return "onbekende optie " + in_quotes(word) + kSeeHelp;
    // A known option's letter can only be refused for a value it was given
    // (--help=x); an unknown one is never a known letter.
    if (optopt >= 256 || std::strchr("hVw", optopt) != nullptr)
        return "de optie " + in_quotes(word) + " neemt geen waarde" + kSeeHelp;
    return "onbekende optie " + in_quotes(std::string("-") + static_cast<char>(optopt)) + kSeeHelp;
}

}  // namespace

std::optional<int> parse_options(int argc, char** argv, Options& options) {
    static const option kLong[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"window", no_argument, nullptr, 'w'},
        {"terminal", no_argument, nullptr, kTerminal},
        {"data-dir", required_argument, nullptr, kDataDir},
        {nullptr, 0, nullptr, 0},
    };
    // Without options getopt_long is not called: the terminal game, started
    // plainly, does not fault libc's option parser into memory.
    if (argc <= 1) return std::nullopt;
    optind = 1;
    opterr = 0;
    for (;;) {
        const int option = getopt_long(argc, argv, ":hVw", kLong, nullptr);
        if (option == -1) break;
        switch (option) {
            case 'h':
                std::fputs(kUsage, stdout);
                std::fputs(kHelp, stdout);
                return 0;
            case 'V':
                std::puts("zwerpel " ZWERPEL_VERSION);
                return 0;
            case 'w':
                options.front_end = FrontEnd::Window;
                break;
            case kTerminal:
                options.front_end = FrontEnd::Terminal;
                break;
            case kDataDir:
                options.data_dir = optarg;
                break;
            default:
                say(refusal(option, argv[optind - 1]));
                return 2;
        }
    }
    if (optind < argc) {
        say("onverwacht argument " + in_quotes(argv[optind]) + kSeeHelp);
        return 2;
    }
    return std::nullopt;
}

}  // namespace zwerpel::startup
