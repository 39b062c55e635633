#include "frontend/instructions.hpp"

#include <array>
#include <string_view>

#include "console/cp437.hpp"
#include "console/screen.hpp"

namespace zwerpel {

namespace {

struct Line {
    int row;
    std::string_view text;  // UTF-8, converted to code page 437 when printed
};

constexpr std::array<Line, 15> kInstructions = {{
    {8, "INSTRUKTIES"},
    {10, "Op het scherm ziet U een speelveld, dat gevuld is met puntjes."},
    {11, "Op dit veld beweegt zich een slang, die de puntjes opeet."},
    {12, "Op het scherm zijn ook een aantal schuine stuitvlakken aangebracht,"},
    {13, "waartegen de slang stuit, waardoor deze van richting verandert."},
    {14, "U kunt de vlakken van richting veranderen met de toetsen 1 t/m 9,"},
    {15, "0 en -. Elke toets bestuurt alle vlakken op de aangegeven regel."},
    {16, "Op deze manier kunt U de baan van de slang beïnvloeden."},
    {17, "Op het scherm beweegt zich ook nog een monster, dat de slang bij"},
    {18, "aanraking doodt, waarna de beurt voorbij is."},
    {19, "Dit monster stuit op dezelfde manier als de slang."},
    {20, "Als alle puntjes opgegeten zijn, verdient U 1000 punten bonus!"},
    {21, "De slang krijgt 5 beurten, om zoveel mogelijk puntjes op te eten."},
    {22, "U kunt het spel tussentijds afbreken met de ESCAPE-toets."},
    {24, "Druk op een toets"},
}};

constexpr int kTextColumn = 7;

}  // namespace

void show_instructions() {
    // Drawn over the menu's screen: rows 1-6 keep their stars, and column 80
    // and row 25 are left alone because the menu leaves them blank.
    set_color(7, 0);
    constexpr std::string_view blanks = "                                                                               ";
    static_assert(blanks.size() == 79);
    for (int row = 7; row <= 24; ++row) {
        print_at(row, 1, blanks);
    }
    set_color(15, 0);
    for (const Line& line : kInstructions) {
        print_at(line.row, kTextColumn, cp437(line.text));
    }

    // Any key returns and is dropped. The buffer is not emptied first, so a key
    // typed ahead in the menu ends this screen as soon as it is drawn.
    wait_for_key();
    inkey();
}

}  // namespace zwerpel
