/*
 * Supplies the tables that pair names with numbers for enum fields; TextLabel's description uses
 * the two alignment tables. Each table is built on the first call to its function and returned by
 * reference, so callers share one copy and do not depend on the order in which static objects are
 * initialised.
 */
#include "platform/Widgets.h"

namespace dino {

const EnumTable& TextAlignmentNames() {
    static const EnumTable names = {{"Left", 0}, {"Center", 1}, {"Right", 2}};
    return names;
}

const EnumTable& VerticalAlignmentNames() {
    static const EnumTable names = {{"Top", 0}, {"Middle", 1}, {"Bottom", 2}};
    return names;
}

const EnumTable& FillMethodNames() {
    static const EnumTable names = {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}};
    return names;
}

const EnumTable& ImageShapeNames() {
    static const EnumTable names = {{"Rectangle", 0}, {"Pill", 1}, {"Circle", 2}};
    return names;
}

const EnumTable& WidgetIconNames() {
    static const EnumTable names = {{"None", 0},  {"Pause", 1}, {"Play", 2},   {"Trophy", 3},
                                    {"Gear", 4},  {"Close", 5}, {"Back", 6},   {"Attack", 7},
                                    {"Heart", 8}, {"Star", 9},  {"Check", 10}, {"Menu", 11}};
    return names;
}

} // namespace dino
