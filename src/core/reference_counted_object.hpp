#pragma once
// The root of every object shared through an intrusive count: callables,
// and any engine object that handles share without a separate control block.
//
// The count is a plain integer, not atomic: an object and all its handles
// belong to one thread at a time. A new object, and a copy of one, starts at
// 0; the handle that takes it first raises the count to 1, and the release
// that brings it back to 0 deletes the object through its virtual
// destructor. An object that never enters a handle is never deleted here.

#include <boost/intrusive_ptr.hpp>

class reference_counted_object
{
public:
	reference_counted_object() : refcount_(0) {}
	// The count belongs to the object's identity, never to its contents.
	reference_counted_object(const reference_counted_object &) : refcount_(0) {}
	reference_counted_object &operator=(const reference_counted_object &) { return *this; }
	virtual ~reference_counted_object() {}

	void add_ref() const { ++refcount_; }
	void release() const
	{
		if(--refcount_ == 0) {
			delete this;
		}
	}
	int refcount() const { return refcount_; }

private:
	mutable int refcount_;
};

inline void intrusive_ptr_add_ref(const reference_counted_object *obj)
{
	obj->add_ref();
}
inline void intrusive_ptr_release(const reference_counted_object *obj)
{
	obj->release();
}

typedef boost::intrusive_ptr<reference_counted_object> object_ptr;
typedef boost::intrusive_ptr<const reference_counted_object> const_object_ptr;
