/*
 * Walks a PDF's objects with a stack that starts with the trailer and the indirect objects and
 * grows by the direct children of whatever was just visited.
 */
#include "scrub/object_walk.h"

#include <utility>
#include <vector>

namespace qm::scrub {
namespace {

using Pending = std::vector<std::pair<QPDFObjectHandle, QPDFObjGen>>;

void push_direct_children(QPDFObjectHandle& object, QPDFObjGen owner, Pending& pending) {
  auto push = [&](QPDFObjectHandle child) {
    // Indirect children are on the stack from the start, so pushing them here would visit them
    // twice and could loop for ever.
    if (!child.isIndirect()) pending.emplace_back(std::move(child), owner);
  };
  if (object.isStream()) {
    push(object.getDict());
  } else if (object.isDictionary()) {
    for (auto& [key, value] : object.ditems()) push(value);
  } else if (object.isArray()) {
    for (auto& item : object.aitems()) push(item);
  }
}

}  // namespace

void for_each_object(QPDF& pdf, const ObjectVisitor& visit) {
  // An explicit stack rather than recursion: direct objects may nest as
  // deep as a hostile file likes.
  Pending pending;
  pending.emplace_back(pdf.getTrailer(), QPDFObjGen());
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    pending.emplace_back(object, object.getObjGen());
  }
  while (!pending.empty()) {
    // Taken off the stack before the visit, because pushing the children may move the stack's
    // storage and leave a reference into it dangling.
    auto [object, owner] = std::move(pending.back());
    pending.pop_back();
    visit(object, owner);
    push_direct_children(object, owner, pending);
  }
}

std::string describe(QPDFObjGen owner) {
  if (owner.getObj() == 0) return "trailer";
  return std::to_string(owner.getObj()) + " " + std::to_string(owner.getGen()) + " R";
}

}  // namespace qm::scrub
