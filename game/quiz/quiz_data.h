#pragma once
// The know-your-instrument quiz as data: the instrument names, the screen columns a card can stand
// in, the five ways of placing the four cards on them, and for every question the three sets of
// other instruments that may share the board with the one asked for.

#include "engine/core/math.h"

namespace tunaloo::quiz {

inline constexpr int kQuestions = 22;
inline constexpr int kCards = 4;
inline constexpr int kSets = 3;   // sets to draw from per question
inline constexpr int kOthers = 3; // instruments of a set: cards 2, 3 and 4
inline constexpr int kLayouts = 5;

// Instrument k has the picture "KYInstrument_<k>.png" and the sound "KYI_Sound_<k>.mp3".
inline constexpr const char* kInstrumentNames[kQuestions + 1] = {
    "",          "Accordion",  "Acoustic Guitar", "Banjo",      "Castanet",
    "Cello",     "Drum",       "Electric Guitar", "Flute",      "French Horn",
    "Harmonica", "Harp",       "Maracas",         "Microphone", "Piano",
    "Saxophone", "Tambourine", "Triangle",        "Trumpet",    "Tuba",
    "Ukulele",   "Violin",     "Xylophone",
};

enum Column { Left, MidLeft, MidRight, Right, kColumnCount };

// Where a card, its name plate and its mark stand in a column (design units).
struct ColumnSpot {
    eng::Vec2 card, plate, mark;
};
inline constexpr ColumnSpot kColumns[kColumnCount] = {
    {{136, 290}, {140, 90}, {136, 290}},
    {{386, 291}, {391, 90}, {386, 290}},
    {{639, 290}, {641, 90}, {638, 290}},
    {{891, 288}, {890, 90}, {890, 290}},
};

// Column of cards 1 to 4 in each layout. Card 1, the right answer, is never in the right column.
inline constexpr Column kLayoutColumns[kLayouts][kCards] = {
    {Left, MidLeft, MidRight, Right},
    {MidLeft, MidRight, Right, Left},
    {MidRight, MidLeft, Left, Right},
    {MidLeft, MidRight, Left, Right},
    {MidRight, Left, Right, MidLeft},
};

// kQuestionSets[q - 1][set - 1]: the instruments of cards 2, 3 and 4 when question q draws that set.
inline constexpr int kQuestionSets[kQuestions][kSets][kOthers] = {
    {{18, 22, 10}, {3, 5, 7}, {2, 4, 6}},      // 1 Accordion
    {{18, 21, 4}, {1, 7, 13}, {12, 15, 17}},   // 2 Acoustic Guitar
    {{9, 12, 15}, {21, 16, 18}, {6, 9, 22}},   // 3 Banjo
    {{11, 14, 18}, {5, 6, 7}, {2, 3, 19}},     // 4 Castanet
    {{9, 6, 3}, {9, 11, 18}, {8, 10, 21}},     // 5 Cello
    {{4, 14, 11}, {9, 12, 18}, {16, 21, 1}},   // 6 Drum
    {{2, 14, 20}, {6, 4, 9}, {14, 21, 2}},     // 7 Electric Guitar
    {{15, 17, 22}, {18, 2, 5}, {7, 9, 14}},    // 8 Flute
    {{14, 2, 1}, {7, 5, 3}, {10, 11, 13}},     // 9 French Horn
    {{4, 1, 9}, {21, 13, 3}, {20, 5, 3}},      // 10 Harmonica
    {{9, 8, 5}, {21, 15, 12}, {3, 4, 5}},      // 11 Harp
    {{8, 6, 2}, {1, 10, 9}, {13, 8, 4}},       // 12 Maracas
    {{8, 16, 7}, {21, 3, 4}, {19, 18, 15}},    // 13 Microphone
    {{3, 8, 11}, {22, 15, 12}, {19, 6, 4}},    // 14 Piano
    {{16, 17, 18}, {9, 21, 6}, {1, 3, 5}},     // 15 Saxophone
    {{19, 2, 12}, {9, 4, 11}, {8, 3, 7}},      // 16 Tambourine
    {{6, 7, 8}, {3, 4, 5}, {1, 2, 3}},         // 17 Triangle
    {{6, 1, 9}, {2, 4, 22}, {3, 5, 14}},       // 18 Trumpet
    {{4, 6, 8}, {20, 21, 22}, {15, 11, 7}},    // 19 Tuba
    {{14, 16, 19}, {2, 3, 7}, {1, 5, 3}},      // 20 Ukulele
    {{17, 15, 11}, {19, 13, 11}, {9, 7, 11}},  // 21 Violin
    {{3, 8, 13}, {2, 4, 6}, {19, 11, 5}},      // 22 Xylophone
};

} // namespace tunaloo::quiz
