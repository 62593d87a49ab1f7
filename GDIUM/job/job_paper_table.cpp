// The renderer's paper table (see job_paper_table.h).
#include "job/job_paper_table.h"

// Rows 31 and 32 repeat the sizes 30 and 256 of rows 21 and 19 and are never found; they are kept
// so that the table keeps its rows in their places.
const JobPaperEntry kJobPaperTable[kJobPaperRows] = {
    {9, 26, 68, 0, "A4\n", "A4LONGEDGE\n"},
    {11, 25, 48, 0, "A5\n", "A5\n"},
    {70, 24, 33, 0, "A6\n", "A6\n"},
    {13, 100, 59, 0, "B5\n", "B5LONGEDGE\n"},
    {263, 101, 68, 0, "CUSTOM\n", "CUSTOM\n"},
    {1, 2, 64, 0, "LETTER\n", "LETTERLONGEDGE\n"},
    {5, 3, 82, 0, "LEGAL\n", "LEGAL\n"},
    {14, 9, 76, 0, "LEGAL13\n", "LEGAL13\n"},
    {7, 1, 61, 0, "EXECUTIVE\n", "EXECUTIVE\n"},
    {43, 71, 33, 0, "JPOST\n", "JPOST\n"},
    {82, 72, 45, 0, "JPOSTD\n", "JPOSTD\n"},
    {73, 77, 53, 0, "ENVELOPE1\n", "ENVELOPE1\n"},
    {74, 78, 46, 0, "ENVELOPE2\n", "ENVELOPE2\n"},
    {91, 79, 53, 0, "ENVELOPE3\n", "ENVELOPE3\n"},
    {264, 76, 68, 0, "ENVELOPECUSTOM\n", "ENVELOPECUSTOM\n"},
    {27, 90, 50, 0, "DL\n", "DL\n"},
    {28, 91, 52, 0, "C5\n", "C5\n"},
    {20, 81, 55, 0, "COM10\n", "COM10\n"},
    {37, 80, 43, 0, "MONARCH\n", "MONARCH\n"},
    {256, 101, 68, 0, "CUSTOM\n", "CUSTOM\n"},
    {19, 127, 51, 0, "COM9\n", "COM9\n"},
    {30, 126, 74, 0, "C4\n", "C4\n"},
    {266, 128, 105, 0, "A3NOBI\n", "A3NOBI\n"},
    {8, 27, 97, 0, "A3\n", "A3\n"},
    {12, 46, 84, 0, "B4\n", "B4\n"},
    {267, 130, 104, 0, "A3WIDE\n", "A3WIDE\n"},
    {268, 131, 79, 0, "LEGAL135\n", "LEGAL135\n"},
    {3, 6, 100, 0, "TABLOID\n", "TABLOID\n"},
    {269, 129, 106, 0, "TABLOIDEXTRA\n", "TABLOIDEXTRA\n"},
    {270, 132, 68, 0, "INDEXCARD\n", "INDEXCARD\n"},
    {271, 76, 68, 0, "ENVELOPE4\n", "ENVELOPE4\n"},
    {30, 126, 74, 0, "C4\n", "C4\n"},
    {256, 101, 68, 0, "CUSTOM\n", "CUSTOM\n"},
    {272, 135, 68, 0, "ENVELOPE5\n", "ENVELOPE5\n"},
    {273, 136, 68, 0, "ENVELOPE6\n", "ENVELOPE6\n"},
    {274, 137, 68, 0, "ENVELOPE7\n", "ENVELOPE7\n"},
    {257, 101, 41, 0, "CUSTOM\n", "CUSTOM\n"},
    {258, 101, 41, 0, "CUSTOM\n", "CUSTOM\n"},
    {259, 138, 68, 0, "ENVELOPE8\n", "ENVELOPE8\n"},
    {260, 26, 68, 0, "A4\n", "A4LONGEDGE\n"},
    {261, 2, 64, 0, "LETTER\n", "LETTERLONGEDGE\n"},
    {262, 100, 59, 0, "B5\n", "B5LONGEDGE\n"},
    {275, 101, 28, 0, "CUSTOM\n", "CUSTOM\n"},
    {276, 101, 34, 0, "CUSTOM\n", "CUSTOM\n"},
    {277, 101, 40, 0, "CUSTOM\n", "CUSTOM\n"},
    {279, 101, 58, 0, "CUSTOM\n", "CUSTOM\n"},
    {278, 102, 66, 0, "CONTINUOUSFORM\n", "CONTINUOUSFORM\n"},
    {280, 89, 59, 0, "SIXTEENK184X260\n", "SIXTEENK184X260\n"},
    {281, 34, 61, 0, "SIXTEENK195X270\n", "SIXTEENK195X270\n"},
    {282, 17, 62, 0, "ROC16K\n", "ROC16K\n"},
};

const JobPaperEntry* FindJobPaperEntry(SHORT paperSize) {
  for (const JobPaperEntry& entry : kJobPaperTable) {
    if (entry.paperSize == paperSize) return &entry;
  }
  return &kJobPaperTable[0];
}
