// When a progress step is worth drawing. Each bar update repaints at once,
// so a run of many small files would spend more time drawing than
// extracting. A step is drawn when the bar's drawn width changes, but not
// twice within PROGRESS_REFRESH_MS (about one refresh of a 60 Hz screen:
// drawings closer together are never seen), and in any case once the last
// drawing is older than PROGRESS_FRAME_MS, which also repaints whatever a
// box uncovered while the run holds the window.
#ifndef KVET_PROGRESS_PACING_H
#define KVET_PROGRESS_PACING_H

#define PROGRESS_REFRESH_MS 16
#define PROGRESS_FRAME_MS 40

struct ProgressPacing {
    long DrawnPixels; // -1 before the first drawing
    unsigned long DrawnAt;
};

void ProgressPacingReset(ProgressPacing *pacing);

// The bar's upper bound for the settings' file count: the whole count (the
// bar takes 32-bit ranges), and 0 for a negative one.
long ProgressRangeMax(long expectedFiles);

// Pixels of a bar barPixels wide at position within 0..rangeMax.
long ProgressPixels(long position, long rangeMax, long barPixels);

// Whether to draw the step now; records the drawing when it says yes.
int ProgressStepShows(ProgressPacing *pacing, long position, long rangeMax, long barPixels,
                      unsigned long nowMs);

#endif
