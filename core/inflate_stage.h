#pragma once

// Inflate on a thread of its own, between the reader (and its read-ahead) and the writer, so that
// inflating and creating files overlap. The stage installs its own link on the pipeline's seam
// (core/extraction_pipeline.h) and runs the inflater (InflatePayload) as it is: the reader's
// progress and the inflater's output go into the stage's queue instead of down the link it
// replaced, the input and its blocks still come through that link; this thread replays the queue
// in order into that link, sending the events and writing the pieces. So the handler sees the
// events, in their order, and the writer the bytes, that the inline run gives, up to the point
// where the run's status is set; the stage is then stopped and what it made after that point is
// dropped. The queue holds at most InflateStageBuffers x InflateStageBufferSize bytes.

#include <cstddef>
#include <cstdint>

#include "core/extraction_pipeline.h"

constexpr unsigned InflateStageBufferSize = 64 * 1024;
constexpr unsigned InflateStageBuffers = 8;

// What runs on the stage: the inflater (InflatePayload), handed in so that neither knows the
// other.
using PipelineStep = Status (*)(ExtractionPipeline* pipeline);

struct InflateStage;

// Installs the stage on the pipeline's seam and starts inflate on its thread. Null when no
// thread or buffer can be had: nothing is installed, and inflate has not run.
InflateStage* StartInflateStage(ExtractionPipeline* pipeline, PipelineStep inflate);

// Replays the stage's queue on this thread until inflate has returned or the run's status is
// set, stops and joins the stage's thread, puts back the link it replaced and frees it. Returns
// how the stream ended; once the run's status is set, the stream is cut short and its ending is
// of no consequence (the status stays the run's result).
Status FinishInflateStage(InflateStage* stage);

// Stages started: tests check the form a run took with it.
extern unsigned long InflateStagesStarted;
