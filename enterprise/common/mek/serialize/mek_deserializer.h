// The deserializer over a tree of plain-object units, and the function that makes one.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "enterprise/common/mek/serialize/mek_aware_deserializer.h"

// Every element name maps onto a unit of the tree: at the root level onto the root unit,
// below it onto a property of the current composite, or, for the names the framework
// reserves for containers, pointers, optional values and polymorphic objects, onto array
// items, trait values or the current unit itself (element_handlers.h). Units are only read.
// The caller keeps the tree and the factory alive while the deserializer lives and uses it
// from one thread at a time.
//
//   auto reader = Mek::Serialization::CreateDeserializer(&unit, 0, &factory);
//   std::string version;
//   reader->Load(Serialization::ElementTag("Root"), version);
namespace Mek::Serialization {

// The code of the deserializer's own failures, thrown as plain Common::Error: a missing or
// mismatched element, a text that does not fit its target, a call out of order.
inline constexpr std::uint32_t kDeserializerErrorCode = 0xFA001A;

// The name under which Cast gives the MekAwareDeserializer interface.
inline constexpr char kMekAwareDeserializerCastName[] =
    "PN3Mek13Serialization20MekAwareDeserializerE";

class MEKDeserializer final : public MekAwareDeserializer {
 public:
  // One entered element.
  struct Frame {
    // Borrowed from the tree; never null in an entered frame.
    const View::Unit* unit = nullptr;
    // The next unread item and the number of items of a container, else 0.
    std::uint64_t nextItem = 0;
    std::uint64_t itemCount = 0;
    ElementTag tag;
    // The unit had a trait "IsPolymorph" when the frame was made.
    bool polymorph = false;
    // ReadElementTag has handed out "ClassID" for this frame.
    bool classIdGiven = false;
    // Dotted element path, UTF-8, for messages only.
    std::string path;
  };

  MEKDeserializer(const View::Unit* root, std::uint64_t defaultVersion,
                  const Construction::UnitFactory* factory);

  Deserializer& Load(const ElementTag& tag, bool& target) override;
  Deserializer& Load(const ElementTag& tag, unsigned char& target) override;
  Deserializer& Load(const ElementTag& tag, Common::Guid& target) override;
  Deserializer& Load(const ElementTag& tag, Common::Error& target) override;
  Deserializer& Load(const ElementTag& tag, Common::String& target) override;
  Deserializer& Load(const ElementTag& tag, unsigned int& target) override;
  Deserializer& Load(const ElementTag& tag, double& target) override;
  Deserializer& Load(const ElementTag& tag, unsigned long long& target) override;
  Deserializer& Load(const ElementTag& tag, int& target) override;
  Deserializer& Load(const ElementTag& tag, long long& target) override;
  // A text holding a NUL character fails rather than arriving cut short.
  Deserializer& Load(const ElementTag& tag, std::string& target) override;
  Deserializer& Load(const ElementTag& tag, short& target) override;
  Deserializer& Load(const ElementTag& tag, unsigned short& target) override;
  Deserializer& Load(const ElementTag& tag, std::vector<unsigned char>& target) override;
  Deserializer& Load(const ElementTag& tag, ::Serialization::SharedByteArray& target) override;

  // "item" while unread items remain, then "ClassID" once for a polymorphic unit, then the
  // element's own tag.
  ElementTag ReadElementTag() override;
  Deserializer& EnterElement(const ElementTag& tag) override;
  Deserializer& LeaveElement() override;
  // The qword trait "Version" of the current unit, else the default version.
  std::uint64_t GetSubjectVersion() override;

  MekAwareDeserializer& LoadUnit(const ElementTag& tag,
                                 std::unique_ptr<View::Unit>& target) override;
  MekAwareDeserializer& LoadUnit(const ElementTag& tag,
                                 std::unique_ptr<Modification::Unit>& target) override;
  MekAwareDeserializer& LoadUnit(const ElementTag& tag,
                                 std::unique_ptr<Construction::Unit>& target) override;
  const Construction::UnitFactory* GetUnitFactory() const override { return factory_; }

  // The current element, null at the root level.
  const Frame* GetCurrentFrame() const noexcept {
    return stack_.empty() ? nullptr : &stack_.back();
  }

 private:
  // The element's unit without entering it; resolving an "item" still consumes the item.
  Frame Acquire(const ElementTag& tag);
  template <typename Value, typename Target>
  Deserializer& LoadValue(const ElementTag& tag, Target& target);
  template <typename Unit>
  MekAwareDeserializer& LoadUnitInto(const ElementTag& tag, std::unique_ptr<Unit>& target);

  // The last frame is the current element; references to frames stay valid while others
  // are pushed.
  std::deque<Frame> stack_;
  const View::Unit* root_;
  std::uint64_t defaultVersion_;
  const Construction::UnitFactory* factory_;
};

// A deserializer over `root`: loads at the root level read `root` itself whatever the
// element's name. Whole units are copied through `factory`.
std::unique_ptr<MekAwareDeserializer> CreateDeserializer(const View::Unit* root,
                                                         std::uint64_t defaultVersion,
                                                         const Construction::UnitFactory* factory);

}  // namespace Mek::Serialization
