/*
 * Holds the single definition behind the header's extern declaration of the pool.
 */
#include "dsp/CISamplePool.h"

CISamplePool giSamplePool;
