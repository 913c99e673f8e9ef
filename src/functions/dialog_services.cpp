/*
 * Keeps the factory pointer in a function-local static, usable during static initialisation.
 */
#include "functions/dialog_services.hpp"

namespace dialog_services
{
const dialog_factory *&factory()
{
	static const dialog_factory *instance = nullptr;
	return instance;
}
} // namespace dialog_services
