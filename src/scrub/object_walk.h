#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <string>

namespace qm::scrub {

// Called with one object and the indirect object it belongs to (itself
// when it is indirect; the zero object number for the trailer).
using ObjectVisitor = std::function<void(QPDFObjectHandle& object, QPDFObjGen owner)>;

// Visits the trailer, every object of the cross-reference table, and every
// direct object inside them, stream dictionaries included, each once and
// before its own children, so a visitor that removes a key also spares the
// walk whatever hung below it. References are never followed: every
// indirect object is visited on its own, which also makes reference loops
// harmless.
void for_each_object(QPDF& pdf, const ObjectVisitor& visit);

// "12 0 R" for an indirect object, "trailer" for the zero object number.
std::string describe(QPDFObjGen owner);

}  // namespace qm::scrub
