#pragma once
// Saving and restoring graphs of objects that refer to one another.
//
// While a serialisation scope is open, an object's identity is a number
// handed out in order of first request ("0x1", "0x2", ...), the same for
// the object throughout the outermost scope; a saved document never holds a
// heap address, so a reader can only look identities up. A saved document
// holds each object's own document once, carrying its identity under
// "_addr"; every other reference to the object is written as that identity
// (the value writers write "deserialize('%p')").
//
// Writing: the level writer opens a serialisation scope, builds its document
// and asks write_objects for the documents of every object the document
// refers to but does not contain.
//
// Reading: the level reader opens a read scope, registers each object under
// the identity its document carried, and turns identities into values with
// variant::from_serialized_address. A reference read before its object is a
// pending value (kind object_loading); when the outermost read scope ends,
// every pending value is overwritten in place with its object, and then the
// delayed values are computed, so their formulas see finished references.
//
// Identities parse into full pointer width. The scopes and the registry are global
// and belong to the one thread that saves or loads.

#include <string>
#include <vector>

#include "core/reference_counted_object.hpp"
#include "values/formula_callable.hpp"
#include "values/variant.hpp"

namespace game_logic
{
class pml_serializable_formula_callable : public formula_callable
{
public:
	explicit pml_serializable_formula_callable(bool answers_self = false) : formula_callable(answers_self) {}

	// The object's own document: a map carrying serialization_identity(this)
	// under "_addr".
	virtual variant serialize_to_pml() const = 0;
};

typedef boost::intrusive_ptr<pml_serializable_formula_callable> pml_serializable_formula_callable_ptr;
typedef boost::intrusive_ptr<const pml_serializable_formula_callable> const_pml_serializable_formula_callable_ptr;

// The identity text of an object: its number in the open serialisation
// scopes, or (outside any, for debug texts) its address as "%p" writes it.
std::string serialization_identity(const void *object);
// The address an identity text names; false (and *address untouched) when
// the text is not a whole hexadecimal address, with or without "0x".
bool parse_serialization_identity(const std::string &text, variant::serialized_address *address);

// Registers an object written by the innermost serialisation scope; with no
// scope open this is a failed assertion.
void register_serialized_object(const_pml_serializable_formula_callable_ptr object);

class pml_formula_callable_serialization_scope
{
public:
	pml_formula_callable_serialization_scope();
	~pml_formula_callable_serialization_scope();
	pml_formula_callable_serialization_scope(const pml_formula_callable_serialization_scope &) = delete;
	pml_formula_callable_serialization_scope &operator=(const pml_formula_callable_serialization_scope &) = delete;

	static bool is_active();

	// {"character": [documents]}: the documents of the serialisable objects
	// that `value` refers to and does not already hold (a map whose "_addr"
	// is their identity), and of the objects those documents refer to in
	// turn, each once, each wave in address order.
	static variant write_objects(const variant &value);
};

class pml_formula_callable_read_scope
{
public:
	pml_formula_callable_read_scope();
	// Finishes the load when finish() was not called, unless the scope is
	// left by an exception: then pending references become null and no
	// delayed formula runs. Lets a failing delayed formula propagate.
	~pml_formula_callable_read_scope() noexcept(false);
	pml_formula_callable_read_scope(const pml_formula_callable_read_scope &) = delete;
	pml_formula_callable_read_scope &operator=(const pml_formula_callable_read_scope &) = delete;

	// Outermost scope: resolves the pending references, computes the delayed
	// values and clears the registry. Returns the identities that no object
	// was registered under; each is reported on standard error and its
	// references become null. An inner scope leaves all this to the
	// outermost and returns nothing.
	std::vector<std::string> finish();

	static void register_object(variant::serialized_address address, pml_serializable_formula_callable_ptr object);
	// The registered object; an unknown address becomes known with no object.
	static pml_serializable_formula_callable_ptr get_object(variant::serialized_address address);
	// True, with *out set to the object (null for no object), when the
	// address is known; false and *out untouched otherwise.
	static bool try_load_object(variant::serialized_address address, variant *out);

private:
	bool outermost_;
	bool finished_ = false;
	int exceptions_at_start_;
};
} // namespace game_logic
