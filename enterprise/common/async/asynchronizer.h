// Actions produced by a reader, performed one at a time in the order they are produced.
//
// ExecuteSequentially starts the reader's Read with the job as its ActionConsumer. Every
// accepted action is bound to a semaphore of count 1 and added to a lazy barrier, so the
// actions run strictly one after another, and each takes the job's gateway exclusively
// while it is being started. When the reading has ended the job waits for the barrier and
// completes its handler after every accepted action has ended: with success, or with the
// first failure recorded (a refused action, a failed read, a failed action), which also
// cancels the actions still to come. Once the reading has ended, or after a failure,
// Consume refuses with Async::ConsumerClosed and the action stays with the reader.
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/async/action_reader.h"

namespace Async {

// Takes the reader over. The caller holds the returned job until the handler has been
// completed, which may happen before the call returns.
std::shared_ptr<Job> ExecuteSequentially(std::unique_ptr<ActionReader>& reader,
                                         ActionHandler& handler);

}  // namespace Async
