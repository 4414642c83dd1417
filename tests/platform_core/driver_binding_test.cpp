/*
 * Checks how the platform's boot services connect, stop and reconnect drivers, using small drivers
 * written on the host. A test adds TestDriver records and controllers whose interface is a plain
 * int; the platform then calls back into Supported, Start and Stop. Start claims the controller's
 * interface by opening it BY_DRIVER, and Stop gives that claim up. Both append to the fixture's
 * shared log, so the order of its entries shows what the platform did and on which interface.
 */
#include <deque>
#include <string>
#include <vector>

#include "tests/platform_core/platform_fixture.h"
#include "uefi/protocol/driver_binding.h"

namespace {

constexpr EFI_GUID kBusProto = MakeTestGuid(0x100);
constexpr EFI_GUID kChildProto = MakeTestGuid(0x101);
using Log = std::vector<std::string>;

// A driver written on the host: it manages controllers with `consumes`, optionally as a
// bus driver that makes one child carrying kChildProto.
struct TestDriver {
  EFI_DRIVER_BINDING_PROTOCOL binding;  // first: This converts back to the driver
  std::string name;
  Log* log;
  // The protocol looked for on a controller; it is kept by pointer, so the GUID must outlive the
  // driver.
  const EFI_GUID* consumes;
  bool makesChild = false;
  // Makes Stop fail before it releases anything, so the BY_DRIVER claim stays in place.
  bool refusesStop = false;
  EFI_HANDLE child = nullptr;
  // Stays 0, which is why a driver started on the child logs "start 0".
  int childInterface = 0;
};

EFI_BOOT_SERVICES* Bs() { return host::Platform::Current().BootServices(); }
TestDriver* Self(EFI_DRIVER_BINDING_PROTOCOL* This) { return reinterpret_cast<TestDriver*>(This); }

// A TEST_PROTOCOL open only asks whether the protocol is present: it needs no interface pointer
// and leaves nothing to close.
EFI_STATUS EFIAPI Supported(EFI_DRIVER_BINDING_PROTOCOL* This, EFI_HANDLE controller, EFI_DEVICE_PATH_PROTOCOL*) {
  return Bs()->OpenProtocol(controller, Self(This)->consumes, nullptr, This->DriverBindingHandle, controller,
                            EFI_OPEN_PROTOCOL_TEST_PROTOCOL);
}

EFI_STATUS EFIAPI Start(EFI_DRIVER_BINDING_PROTOCOL* This, EFI_HANDLE controller, EFI_DEVICE_PATH_PROTOCOL*) {
  TestDriver* d = Self(This);
  VOID* interface = nullptr;
  EFI_STATUS status = Bs()->OpenProtocol(controller, d->consumes, &interface, This->DriverBindingHandle, controller,
                                         EFI_OPEN_PROTOCOL_BY_DRIVER);
  // Another driver's claim makes the open fail. Returning before the log entry means that a driver
  // that lost out leaves no trace in the log.
  if (EFI_ERROR(status)) return status;
  d->log->push_back(d->name + " start " + std::to_string(*static_cast<int*>(interface)));
  if (d->makesChild) {
    // A null handle asks for a new one; a value left from an earlier start would name the old
    // child.
    d->child = nullptr;
    Bs()->InstallProtocolInterface(&d->child, &kChildProto, EFI_NATIVE_INTERFACE, &d->childInterface);
    // This open records the child under its controller, which is how a recursive connect and a
    // later disconnect find it.
    Bs()->OpenProtocol(controller, d->consumes, &interface, This->DriverBindingHandle, d->child,
                       EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Stop(EFI_DRIVER_BINDING_PROTOCOL* This, EFI_HANDLE controller, UINTN childCount,
                       EFI_HANDLE* children) {
  TestDriver* d = Self(This);
  if (d->refusesStop) return EFI_DEVICE_ERROR;
  // The platform first calls with the children, then again with none. For each child the link to
  // the controller is closed before its protocol is removed.
  for (UINTN i = 0; i < childCount; ++i) {
    Bs()->CloseProtocol(controller, d->consumes, This->DriverBindingHandle, children[i]);
    Bs()->UninstallProtocolInterface(children[i], &kChildProto, &d->childInterface);
    d->log->push_back(d->name + " stop-child");
  }
  // The driver's own claim must survive the call for the children; the call with a count of zero
  // releases it.
  if (childCount) return EFI_SUCCESS;
  Bs()->CloseProtocol(controller, d->consumes, This->DriverBindingHandle, controller);
  d->log->push_back(d->name + " stop");
  return EFI_SUCCESS;
}

class CoreDriverBindingTest : public PlatformTest {
 protected:
  TestDriver& AddDriver(std::string name, const EFI_GUID* consumes, UINT32 version = 0x10) {
    auto& d = drivers_.emplace_back(TestDriver{{Supported, Start, Stop, version, nullptr, nullptr}, name, &log,
                                               consumes});
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(bs->InstallProtocolInterface(&handle, &EFI_DRIVER_BINDING_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                           &d.binding),
              EFI_SUCCESS);
    // The handle exists only after the install, and the callbacks need it as the agent for their
    // opens and closes.
    d.binding.ImageHandle = d.binding.DriverBindingHandle = handle;
    return d;
  }
  // The controller keeps the caller's pointer, so the int must live as long as the protocol is
  // installed.
  EFI_HANDLE AddController(int* interface) {
    EFI_HANDLE handle = nullptr;
    bs->InstallProtocolInterface(&handle, &kBusProto, EFI_NATIVE_INTERFACE, interface);
    return handle;
  }

  Log log;
  std::deque<TestDriver> drivers_;  // keeps addresses: the bindings are installed by pointer
};

TEST_F(CoreDriverBindingTest, ReinstallStopsAndRestartsTheDriverOnTheNewInterface) {
  AddDriver("disk", &kBusProto);
  int v1 = 1, v2 = 2;
  EFI_HANDLE controller = AddController(&v1);
  ASSERT_EQ(bs->ConnectController(controller, nullptr, nullptr, FALSE), EFI_SUCCESS);
  // The driver is stopped on the old interface and started on the new one, hence "start 2" in the
  // log; the uninstall then stops it again.
  ASSERT_EQ(bs->ReinstallProtocolInterface(controller, &kBusProto, &v1, &v2), EFI_SUCCESS);
  ASSERT_EQ(bs->UninstallProtocolInterface(controller, &kBusProto, &v2), EFI_SUCCESS);
  EXPECT_EQ(log, (Log{"disk start 1", "disk stop", "disk start 2", "disk stop"}));
}

TEST_F(CoreDriverBindingTest, DriverThatWillNotStopKeepsTheInterfaceInstalled) {
  AddDriver("stubborn", &kBusProto).refusesStop = true;
  int v1 = 1, v2 = 2;
  EFI_HANDLE controller = AddController(&v1);
  bs->ConnectController(controller, nullptr, nullptr, FALSE);
  // A failed Stop turns into EFI_ACCESS_DENIED for the caller, and v1 stays the installed
  // interface.
  EXPECT_EQ(bs->UninstallProtocolInterface(controller, &kBusProto, &v1), EFI_ACCESS_DENIED);
  EXPECT_EQ(bs->ReinstallProtocolInterface(controller, &kBusProto, &v1, &v2), EFI_ACCESS_DENIED);
  VOID* interface;
  ASSERT_EQ(bs->HandleProtocol(controller, &kBusProto, &interface), EFI_SUCCESS);
  EXPECT_EQ(interface, &v1);
}

TEST_F(CoreDriverBindingTest, RecursiveConnectReachesChildrenAndDisconnectStopsThemFirst) {
  AddDriver("bus", &kBusProto).makesChild = true;
  // Consumes the protocol that only the bus driver's child carries, so it can start only when the
  // connect is recursive.
  AddDriver("leaf", &kChildProto);
  int v = 7;
  EFI_HANDLE controller = AddController(&v);
  ASSERT_EQ(bs->ConnectController(controller, nullptr, nullptr, TRUE), EFI_SUCCESS);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "bus start 7");
  EXPECT_EQ(log[1], "leaf start 0");
  log.clear();
  ASSERT_EQ(bs->DisconnectController(controller, nullptr, nullptr), EFI_SUCCESS);
  // The leaf has to let go of the child before the bus driver removes the child's protocol, and
  // the bus driver's own claim ends last.
  EXPECT_EQ(log, (Log{"leaf stop", "bus stop-child", "bus stop"}));
  EXPECT_EQ(bs->ConnectController(nullptr, nullptr, nullptr, FALSE), EFI_INVALID_PARAMETER);
}

TEST_F(CoreDriverBindingTest, HigherVersionWinsAndNamedDriversGoFirst) {
  TestDriver& low = AddDriver("low", &kBusProto, 0x10);
  AddDriver("high", &kBusProto, 0x20);
  int v1 = 1, v2 = 2;
  EFI_HANDLE first = AddController(&v1);
  EFI_HANDLE second = AddController(&v2);
  bs->ConnectController(first, nullptr, nullptr, FALSE);
  // The list ends with a null handle. Naming "low" puts it ahead of "high" despite the lower
  // version, and its claim then shuts "high" out.
  EFI_HANDLE named[] = {low.binding.DriverBindingHandle, nullptr};
  bs->ConnectController(second, named, nullptr, FALSE);
  EXPECT_EQ(log, (Log{"high start 1", "low start 2"}));
}

TEST_F(CoreDriverBindingTest, ExclusiveOpenTakesTheControllerFromItsDriver) {
  AddDriver("disk", &kBusProto);
  int v = 1, tool = 0;
  EFI_HANDLE controller = AddController(&v);
  // Needed only as a second handle to act as the opening agent; no driver is connected to it.
  EFI_HANDLE agent = AddController(&tool);
  bs->ConnectController(controller, nullptr, nullptr, FALSE);
  VOID* interface;
  ASSERT_EQ(bs->OpenProtocol(controller, &kBusProto, &interface, agent, controller, EFI_OPEN_PROTOCOL_EXCLUSIVE),
            EFI_SUCCESS);
  EXPECT_EQ(log, (Log{"disk start 1", "disk stop"}));
  EXPECT_EQ(bs->ConnectController(controller, nullptr, nullptr, FALSE), EFI_NOT_FOUND);  // held exclusively
}

}  // namespace
