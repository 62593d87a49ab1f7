// The built-in paper, source, paper-type, media and resolution tables, and the shared tables of
// this library (each library that links the model code has its own copies).
#include "model/paper_tables.h"

AllPaperEntry AllPaperTable[ALL_PAPER_ROWS];
int AllPaperRowCount = ALL_PAPER_ROWS;
ToneTable ToneTables[TONE_TABLE_COUNT];

// Source value, string id, name, feed-mask bit, 1, feed class. Rows 8-31 are empty.
PaperSourceEntry PaperSourceTable[PAPER_SOURCE_ROWS] = {
    {7, 211, {0}, 0x80, 1, 1, {0}},    // automatic selection
    {1, 200, {0}, 0x1, 1, 1, {0}},     // upper tray
    {259, 201, {0}, 0x2, 1, 2, {0}},
    {260, 204, {0}, 0x10, 1, 2, {0}},
    {261, 209, {0}, 0x20, 1, 2, {0}},
    {262, 210, {0}, 0x40, 1, 2, {0}},
    {258, 202, {0}, 0x8, 1, 3, {0}},
    {4, 203, {0}, 0x4, 1, 4, {0}},     // manual feed
};

// Paper-type value and string id; names come from the string library.
PaperTypeEntry PaperTypeTable[PAPER_TYPE_ROWS] = {
    {512, 9800, {0}, {0}}, {513, 9801, {0}, {0}}, {514, 9802, {0}, {0}}, {515, 9803, {0}, {0}},
    {516, 9804, {0}, {0}}, {517, 9805, {0}, {0}}, {518, 9806, {0}, {0}}, {519, 9807, {0}, {0}},
    {520, 9808, {0}, {0}}, {521, 9809, {0}, {0}}, {522, 9810, {0}, {0}}, {523, 9811, {0}, {0}},
    {526, 11534, {0}, {0}}, {527, 11535, {0}, {0}}, {528, 9814, {0}, {0}},
};

// Media number, 0, string id, 0, extra, 0.
const MediaTypeTableRow MediaTypeTable[MEDIA_TYPE_TABLE_ROWS] = {
    {0, 0, 1314, 0, 0, 0}, {1, 0, 1300, 0, 0, 0}, {2, 0, 1301, 0, 0, 0}, {3, 0, 1302, 0, 0, 0},
    {4, 0, 1303, 0, 0, 0}, {5, 0, 1304, 0, 0, 0}, {7, 0, 1309, 0, 0, 0}, {12, 0, 1308, 0, 0, 0},
    {13, 0, 1305, 0, 0, 0}, {9, 0, 1311, 0, 0, 0}, {10, 0, 1312, 0, 0, 0}, {6, 0, 1306, 0, 0, 0},
    {11, 0, 1315, 0, 0, 0}, {19, 0, 1313, 0, 0, 0}, {20, 0, 1316, 0, 0, 0}, {21, 0, 1317, 0, 0, 0},
    {22, 0, 1318, 0, 0, 0}, {23, 0, 1319, 0, 0, 0}, {24, 0, 1322, 0, 0, 0}, {25, 0, 1323, 0, 0, 0},
    {26, 0, 1324, 0, 0, 0}, {27, 0, 1325, 0, 0, 0}, {28, 0, 1326, 0, 0, 0}, {29, 0, 1327, 0, 0, 0},
    {30, 0, 1328, 0, 0, 0}, {31, 0, 1329, 0, 0, 0}, {32, 0, 1330, 0, 0, 0},
};

// Dots per inch and mode flags, indexed by the QualityType entries of a model.
const ResolutionEntry ResolutionTable[RESOLUTION_ROWS] = {
    {300, 16}, {600, 0}, {600, 1}, {600, 2}, {600, 32}, {1200, 0}, {600, 64}, {1200, 2},
};

// Paper id, short-name string id, long-name string id. Paper 30 has two rows; the first wins.
const PaperNameIds PaperNameIdTable[PAPER_NAME_ID_ROWS] = {
    {9, 300, 9000}, {11, 301, 9001}, {70, 302, 9002}, {13, 303, 9003},
    {263, 304, 9004}, {1, 305, 9005}, {5, 306, 9006}, {14, 307, 9007},
    {7, 308, 9008}, {43, 309, 9009}, {82, 310, 9010}, {73, 311, 9011},
    {74, 312, 9012}, {91, 313, 9013}, {264, 314, 9014}, {27, 315, 9015},
    {28, 316, 9016}, {20, 317, 9017}, {37, 321, 9021}, {256, 320, 9020},
    {19, 322, 9022}, {30, 323, 9023}, {266, 324, 9024}, {8, 325, 9025},
    {12, 326, 9026}, {267, 327, 9027}, {268, 328, 9028}, {3, 329, 9029},
    {269, 330, 9030}, {270, 331, 9031}, {271, 332, 9032}, {30, 323, 9023},
    {272, 333, 9033}, {273, 334, 9034}, {274, 335, 9035}, {257, 354, 9054},
    {258, 355, 9055}, {259, 342, 9042}, {260, 343, 9043}, {261, 344, 9044},
    {262, 345, 9045}, {275, 349, 9049}, {276, 350, 9050}, {277, 351, 9051},
    {279, 353, 9053}, {278, 352, 9052}, {280, 356, 9056}, {281, 357, 9057},
    {282, 358, 9058},
};

const PaperNameIds* LookupPaperNameIds(SHORT paperId) {
  for (const PaperNameIds& row : PaperNameIdTable) {
    if (row.paperId == paperId) return &row;
  }
  return &PaperNameIdTable[0];
}

const ToneTable* ResolveToneTableRef(const ToneTableRef* ref) {
  if (ref == NULL || ref->tableNumber < 1 || ref->tableNumber > TONE_TABLE_COUNT) return NULL;
  return &ToneTables[ref->tableNumber - 1];
}
