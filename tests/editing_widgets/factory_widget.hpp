#pragma once
// A widget of the editing widgets made by the factory from a document, as
// its class, without the factory's trace line.

#include <string>

#include <gtest/gtest.h>

#include "../gui/test_widget.hpp"
#include "gui/widget_factory.hpp"

namespace editing_widget_test
{
template <typename T>
boost::intrusive_ptr<T> factory_widget(const std::string &document, game_logic::formula_callable *environment)
{
	testing::internal::CaptureStderr();
	gui::widget_ptr w;
	try {
		w = widget_factory::create(widget_test::doc(document), environment);
	} catch(...) {
		testing::internal::GetCapturedStderr();
		throw;
	}
	testing::internal::GetCapturedStderr();
	return boost::intrusive_ptr<T>(dynamic_cast<T *>(w.get()));
}
} // namespace editing_widget_test
