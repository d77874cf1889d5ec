// Progress pacing; see progress_pacing.h.
#include "ui/progress_pacing.h"

// Decides from the bar's pixel width and a millisecond clock whether a step is drawn. The -1 set
// on reset forces the first step to draw, and each yes records the pixels and time.
void ProgressPacingReset(ProgressPacing *pacing)
{
    pacing->DrawnPixels = -1;
    pacing->DrawnAt = 0;
}

long ProgressRangeMax(long expectedFiles)
{
    return expectedFiles < 0 ? 0 : expectedFiles;
}

long ProgressPixels(long position, long rangeMax, long barPixels)
{
    if (rangeMax <= 0 || position <= 0)
        return 0;
    if (position >= rangeMax)
        return barPixels;
    // Formed in long long so the product cannot overflow: position 250 of 1000 on a 200-pixel bar
    // gives 50.
    return (long)((long long)position * barPixels / rangeMax);
}

int ProgressStepShows(ProgressPacing *pacing, long position, long rangeMax, long barPixels,
                      unsigned long nowMs)
{
    long pixels = ProgressPixels(position, rangeMax, barPixels);
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
    unsigned long since = nowMs - pacing->DrawnAt;
    int due = pacing->DrawnPixels < 0 || since >= PROGRESS_FRAME_MS ||
              (pixels != pacing->DrawnPixels && since >= PROGRESS_REFRESH_MS);
    if (!due)
        return 0;
    pacing->DrawnPixels = pixels;
    pacing->DrawnAt = nowMs;
    return 1;
}
