// Deletion of the stored objects a view selects, in pages of at most 100.
#include "enterprise/common/zar/batch_deletion.h"

#include <algorithm>
#include <utility>

#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/condition.h"
#include "enterprise/common/async/future.h"
#include "enterprise/common/async/journal.h"
#include "enterprise/common/async/synchronous_action.h"
#include "enterprise/common/zar/operation_factory.h"
#include "enterprise/common/zar/promise_facade.h"
#include "enterprise/common/zar/view_options.h"

namespace Zar {
namespace {

// A step that runs `work` on the thread that reaches it and succeeds.
template <typename Work>
std::shared_ptr<Async::Action> Compute(Work work) {
  return std::make_shared<Async::Detail::SilentSynchronousActionAdapter<Work, Async::EmptyData>>(
      std::move(work), Async::EmptyData());
}

}  // namespace

BatchDeletionState::BatchDeletionState(const Core::EntryPoint& callSite, const ViewSpec& spec,
                                       std::shared_ptr<ProgressCallback> callback)
    : site(callSite),
      view(spec),
      limit(spec.options ? ReadLimitOption(*spec.options) : kNoLimit),
      sorted(spec.options ? IsSortedByTimeStamp(*spec.options) : true),
      progress(std::move(callback)) {}

ViewSpec MakePageViewSpec(const BatchDeletionState& state,
                          const Mek::Construction::UnitFactory& factory) {
  ViewSpec page = state.view;
  if (state.limit != kNoLimit) page = WithLimitOption(page, state.limit, factory);
  if (state.sorted) page = WithTimeStampSorting(page, factory);
  return page;
}

std::shared_ptr<Async::Job> StartBatchDeletion(const Core::EntryPoint& site, const ViewSpec& view,
                                               PostOffice& postOffice, ObjectRegistry& registry,
                                               const Mek::Construction::UnitFactory& factory,
                                               Async::ActionHandler& handler,
                                               std::shared_ptr<ProgressCallback> progress) {
  const BatchDeletionState state(site, view, std::move(progress));
  const auto operations = std::make_shared<Operation::OperationFactory>(factory);
  const auto facade = std::make_shared<PromiseFacade>(&postOffice, &registry, &factory);
  const ViewSpec base = MakePageViewSpec(state, factory);

  const Async::Future<std::uint32_t> count;
  const Async::Future<std::uint32_t> done;
  const Async::Future<std::uint32_t> batch;
  const Async::Future<ViewSpec> page;
  const Async::Future<std::shared_ptr<const Mek::View::Unit>> record;
  const std::uint32_t limit = state.limit;
  const std::uint32_t batchSize = state.batchSize;
  const std::shared_ptr<ProgressCallback> callback = state.progress;
  const Mek::Construction::UnitFactory* const unitFactory = &factory;

  auto cycle = std::make_shared<Async::CyclicJournal>();
  cycle->ExitIf(Async::Negate([count, done] {
    return *done.Holder() < *count.Holder();
  }));
  cycle->Execute(Compute([count, done, batch, batchSize] {
    *batch.Holder() = std::min(batchSize, *count.Holder() - *done.Holder());
  }));
  cycle->Execute(Compute([base, batch, page, unitFactory] {
    *page.Holder() = WithLimitOption(base, *batch.Holder(), *unitFactory);
  }));
  cycle->Execute(Compute([operations, page, record] {
    *record.Holder() = operations->Create(*page.Holder());
  }));
  auto makeRegister = [facade, record] { return facade->Register(*record.Holder()); };
  cycle->Execute(std::shared_ptr<Async::Action>(
      Async::Detail::CreateActionFactoryExecutorAction<decltype(makeRegister)>::Create(
          std::move(makeRegister))));
  cycle->Execute(Compute([done, batch] { *done.Holder() += *batch.Holder(); }));
  cycle->ExecuteIf(callback ? Async::AlwaysTrue() : Async::AlwaysFalse(),
                   Compute([callback, done] {
                     if (callback) callback->ReportProgress(*done.Holder());
                   }));

  Async::Journal outer;
  auto readCount = PromiseFacadeImpl::BindReadCount(facade->GetServices(), state.site, base);
  outer.Execute(std::shared_ptr<Async::Action>(Async::Detail::MakeActionAdaptor(
      [readCount, count](Async::ActionHandler& countHandler) {
        return readCount(*count.Holder(), countHandler);
      })));
  outer.Execute(Compute([count, limit] { *count.Holder() = std::min(*count.Holder(), limit); }));
  outer.Execute(cycle);
  return outer.Perform(handler);
}

}  // namespace Zar
