// Progress pacing; see progress_pacing.h.
#include "progress_pacing.h"

void ProgressPacingReset(ProgressPacing *pacing)
{
    pacing->DrawnPixels = -1;
    pacing->DrawnAt = 0;
}

long ProgressPixels(long position, long rangeMax, long barPixels)
{
    if (rangeMax <= 0 || position <= 0)
        return 0;
    if (position >= rangeMax)
        return barPixels;
    return (long)((long long)position * barPixels / rangeMax);
}

int ProgressStepShows(ProgressPacing *pacing, long position, long rangeMax, long barPixels,
                      unsigned long nowMs)
{
    long pixels = ProgressPixels(position, rangeMax, barPixels);
    if (pixels == pacing->DrawnPixels && nowMs - pacing->DrawnAt < PROGRESS_FRAME_MS)
        return 0;
    pacing->DrawnPixels = pixels;
    pacing->DrawnAt = nowMs;
    return 1;
}
