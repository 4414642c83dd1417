/*
 * Exercises the protocol database: installing, finding, opening and removing interfaces on
 * handles, and the notifications that follow an install. Interfaces are plain addresses, so a
 * lookup is checked by comparing pointers. Notification tests register an event for a protocol and
 * then use the registration value to fetch new instances one by one. The tests of the
 * multiple-install and multiple-uninstall calls check that a failing call leaves the handles as
 * they were, and buffers returned by the services are pool memory which the test frees.
 */
#include <vector>

#include "tests/platform_core/platform_fixture.h"

namespace {

constexpr EFI_GUID kProtoA = MakeTestGuid(0xA);
constexpr EFI_GUID kProtoB = MakeTestGuid(0xB);
constexpr EFI_GUID kProtoC = MakeTestGuid(0xC);

class CoreProtocolTest : public PlatformTest {
 protected:
  // Folds every failure into null, so a test can compare the result directly with the expected
  // address or with nullptr.
  VOID* Locate(const EFI_GUID& guid) {
    VOID* interface = nullptr;
    return bs->LocateProtocol(&guid, nullptr, &interface) == EFI_SUCCESS ? interface : nullptr;
  }
  // Only the addresses are used, as distinct interfaces; the values are not read.
  int a1 = 1, a2 = 2, b1 = 3, c1 = 4;
};

TEST_F(CoreProtocolTest, InstallLocateUninstall) {
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(bs->InstallProtocolInterface(&handle, &kProtoA, EFI_NATIVE_INTERFACE, &a1), EFI_SUCCESS);
  ASSERT_NE(handle, nullptr);
  // A handle holds at most one interface per protocol, so a second A is refused even though its
  // interface differs.
  EXPECT_EQ(bs->InstallProtocolInterface(&handle, &kProtoA, EFI_NATIVE_INTERFACE, &a2), EFI_INVALID_PARAMETER);
  ASSERT_EQ(bs->InstallProtocolInterface(&handle, &kProtoB, EFI_NATIVE_INTERFACE, &b1), EFI_SUCCESS);

  VOID* found = nullptr;
  EXPECT_EQ(bs->HandleProtocol(handle, &kProtoB, &found), EFI_SUCCESS);
  EXPECT_EQ(found, &b1);
  EXPECT_EQ(Locate(kProtoA), &a1);
  EXPECT_EQ(bs->HandleProtocol(handle, &kProtoC, &found), EFI_UNSUPPORTED);
  // A failed lookup clears the output; found held &b1 from the lookup above.
  EXPECT_EQ(found, nullptr);

  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  ASSERT_EQ(bs->LocateHandleBuffer(ByProtocol, &kProtoA, nullptr, &count, &handles), EFI_SUCCESS);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(handles[0], handle);
  bs->FreePool(handles);

  UINTN size = 0;
  // A size of 0 turns the call into a query: it fails, but reports the bytes needed for the one
  // matching handle.
  EXPECT_EQ(bs->LocateHandle(ByProtocol, &kProtoB, nullptr, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(EFI_HANDLE));

  EXPECT_EQ(bs->UninstallProtocolInterface(handle, &kProtoA, &a2), EFI_NOT_FOUND);  // wrong interface
  ASSERT_EQ(bs->UninstallProtocolInterface(handle, &kProtoA, &a1), EFI_SUCCESS);
  // Removing the last protocol deletes the handle itself. That is why the next lookup reports an
  // invalid parameter and not an unsupported protocol.
  ASSERT_EQ(bs->UninstallProtocolInterface(handle, &kProtoB, &b1), EFI_SUCCESS);
  EXPECT_EQ(bs->HandleProtocol(handle, &kProtoB, &found), EFI_INVALID_PARAMETER);  // the empty handle is gone
  EFI_HANDLE fresh = nullptr;
  bs->InstallProtocolInterface(&fresh, &kProtoC, EFI_NATIVE_INTERFACE, &c1);
  EXPECT_NE(fresh, handle);  // a deleted handle's value is never reused
  bs->UninstallProtocolInterface(fresh, &kProtoC, &c1);
  EXPECT_EQ(Locate(kProtoA), nullptr);
  EXPECT_EQ(bs->LocateHandleBuffer(ByProtocol, &kProtoA, nullptr, &count, &handles), EFI_NOT_FOUND);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 0u);
}

// Context for DrainNotify. The registration value is written into it after the event has been
// created, so the callback must reach it through a pointer.
struct NotifySink {
  VOID* registration = nullptr;
  const EFI_GUID* guid;
  std::vector<VOID*> seen;
};
// Each LocateProtocol call with a registration moves on to the next new instance. Looping until it
// fails collects all that are pending, even when one signal stands for several installs.
VOID EFIAPI DrainNotify(EFI_EVENT, VOID* context) {
  auto* sink = static_cast<NotifySink*>(context);
  VOID* interface;
  while (host::Platform::Current().BootServices()->LocateProtocol(sink->guid, sink->registration, &interface) ==
         EFI_SUCCESS)
    sink->seen.push_back(interface);
}

TEST_F(CoreProtocolTest, ProtocolNotifyReturnsEachNewInstanceOnce) {
  EFI_HANDLE before = nullptr;
  bs->InstallProtocolInterface(&before, &kProtoA, EFI_NATIVE_INTERFACE, &c1);  // predates the registration

  NotifySink sink{nullptr, &kProtoA, {}};
  EFI_EVENT event;
  ASSERT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DrainNotify, &sink, &event), EFI_SUCCESS);
  // The key is written straight into the sink, where the callback reads it, so this must come
  // before the installs that are to be seen.
  ASSERT_EQ(bs->RegisterProtocolNotify(&kProtoA, event, &sink.registration), EFI_SUCCESS);

  EFI_HANDLE h1 = nullptr, h2 = nullptr;
  bs->InstallProtocolInterface(&h1, &kProtoA, EFI_NATIVE_INTERFACE, &a1);
  bs->InstallProtocolInterface(&h2, &kProtoB, EFI_NATIVE_INTERFACE, &b1);  // another protocol: no notify
  bs->InstallProtocolInterface(&h2, &kProtoA, EFI_NATIVE_INTERFACE, &a2);
  EXPECT_EQ(sink.seen, (std::vector<VOID*>{&a1, &a2}));

  // Replacing an interface counts as a new instance: &b1 is reported although the handle h1 is not
  // new.
  ASSERT_EQ(bs->ReinstallProtocolInterface(h1, &kProtoA, &a1, &b1), EFI_SUCCESS);
  EXPECT_EQ(sink.seen, (std::vector<VOID*>{&a1, &a2, &b1}));
  VOID* interface;
  // Interfaces of A are still installed, but this registration has delivered each of them already.
  EXPECT_EQ(bs->LocateProtocol(&kProtoA, sink.registration, &interface), EFI_NOT_FOUND);

  // Installed while notifications are held back, then removed before they run: nothing stale comes back.
  EFI_TPL old = bs->RaiseTPL(TPL_NOTIFY);
  EFI_HANDLE h3 = nullptr;
  bs->InstallProtocolInterface(&h3, &kProtoA, EFI_NATIVE_INTERFACE, &c1);
  bs->UninstallProtocolInterface(h3, &kProtoA, &c1);
  // Lowering the level lets the held-back callback run. By then h3 has lost its interface, so the
  // locate finds nothing and the sink stays at three entries.
  bs->RestoreTPL(old);
  EXPECT_EQ(sink.seen.size(), 3u);

  ASSERT_EQ(bs->CloseEvent(event), EFI_SUCCESS);  // the registration goes with the event
  bs->InstallProtocolInterface(&h3, &kProtoA, EFI_NATIVE_INTERFACE, &c1);
  EXPECT_EQ(sink.seen.size(), 3u);
}

TEST_F(CoreProtocolTest, LocateHandleByRegisterNotifyReturnsOneHandleAtATime) {
  EFI_EVENT event;
  // The event has no notify function, so the test polls it with CheckEvent instead.
  bs->CreateEvent(0, 0, nullptr, nullptr, &event);
  VOID* registration;
  bs->RegisterProtocolNotify(&kProtoB, event, &registration);
  EFI_HANDLE h1 = nullptr, h2 = nullptr;
  bs->InstallProtocolInterface(&h1, &kProtoB, EFI_NATIVE_INTERFACE, &b1);
  // Both handles carry the same interface address, so the results can be told apart only by
  // handle.
  bs->InstallProtocolInterface(&h2, &kProtoB, EFI_NATIVE_INTERFACE, &b1);
  EXPECT_EQ(bs->CheckEvent(event), EFI_SUCCESS);
  EFI_HANDLE got[2] = {};
  UINTN size = sizeof got;
  ASSERT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, registration, &size, got), EFI_SUCCESS);
  EXPECT_EQ(size, sizeof(EFI_HANDLE));
  EXPECT_EQ(got[0], h1);
  // The previous call shrank size to one handle. Restoring room for two keeps the check
  // meaningful: just one handle is returned although two would fit.
  size = sizeof got;
  ASSERT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, registration, &size, got), EFI_SUCCESS);
  EXPECT_EQ(got[0], h2);
  size = sizeof got;
  EXPECT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, registration, &size, got), EFI_NOT_FOUND);
}

// A two-node device path: one vendor-style node carrying a byte, then the end node.
struct TestPath {
  EFI_DEVICE_PATH_PROTOCOL node;
  UINT8 id;
  EFI_DEVICE_PATH_PROTOCOL end;
};
// Two five-byte nodes and the end node. All members are made of bytes, so nothing is padded and
// the structure can be read as a raw path.
struct TestPath2 {
  EFI_DEVICE_PATH_PROTOCOL node1;
  UINT8 id1;
  EFI_DEVICE_PATH_PROTOCOL node2;
  UINT8 id2;
  EFI_DEVICE_PATH_PROTOCOL end;
};
// Three nodes and the end: 3 * 5 + 4 = 19 bytes, the size asserted in the test below.
struct TestPath3 {
  EFI_DEVICE_PATH_PROTOCOL node1;
  UINT8 id1;
  EFI_DEVICE_PATH_PROTOCOL node2;
  UINT8 id2;
  EFI_DEVICE_PATH_PROTOCOL node3;
  UINT8 id3;
  EFI_DEVICE_PATH_PROTOCOL end;
};
// The length field covers the four-byte header and the one id byte that follows it, hence 5.
constexpr EFI_DEVICE_PATH_PROTOCOL kNode{0x01, 0x80, {5, 0}};
constexpr EFI_DEVICE_PATH_PROTOCOL kEnd{0x7F, 0xFF, {4, 0}};

TEST_F(CoreProtocolTest, LocateDevicePathFindsTheLongestPrefix) {
  static_assert(sizeof(TestPath3) == 19);
  TestPath parent{kNode, 1, kEnd};
  TestPath2 child{kNode, 1, kNode, 2, kEnd};
  EFI_HANDLE hp = nullptr, hc = nullptr;
  bs->InstallMultipleProtocolInterfaces(&hp, &EFI_DEVICE_PATH_PROTOCOL_GUID, &parent, &kProtoA, &a1, nullptr);
  bs->InstallMultipleProtocolInterfaces(&hc, &EFI_DEVICE_PATH_PROTOCOL_GUID, &child, nullptr);

  // The query goes 1, 2, 3. The parent matches its first node and the child its first two, so the
  // child wins and the remaining path starts at node3.
  TestPath3 query{kNode, 1, kNode, 2, kNode, 3, kEnd};
  auto* remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(&query);
  EFI_HANDLE device = nullptr;
  ASSERT_EQ(bs->LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &remaining, &device), EFI_SUCCESS);
  EXPECT_EQ(device, hc);
  EXPECT_EQ(remaining, &query.node3);

  // The call moves the pointer forward, so it has to be set back to the start before each lookup.
  remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(&query);
  ASSERT_EQ(bs->LocateDevicePath(&kProtoA, &remaining, &device), EFI_SUCCESS);  // only the parent has A
  EXPECT_EQ(device, hp);
  // The child is the longer match but lacks A, so the parent is chosen and only node1 is consumed.
  EXPECT_EQ(remaining, &query.node2);

  // The first node already differs by its id, so no installed path is a prefix of this one.
  TestPath other{kNode, 9, kEnd};
  remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(&other);
  EXPECT_EQ(bs->LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &remaining, &device), EFI_NOT_FOUND);

  TestPath broken{{0x01, 0x80, {2, 0}}, 1, kEnd};  // a node shorter than its own header
  remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(&broken);
  EXPECT_EQ(bs->LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &remaining, &device), EFI_INVALID_PARAMETER);
}

TEST_F(CoreProtocolTest, InstallMultipleIsAtomic) {
  EFI_HANDLE handle = nullptr;
  // The third pair repeats A on the same handle. The A and B pairs before it are valid, yet
  // neither may stay installed, and the handle variable must end up null again.
  EXPECT_EQ(bs->InstallMultipleProtocolInterfaces(&handle, &kProtoA, &a1, &kProtoB, &b1, &kProtoA, &a2, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(Locate(kProtoA), nullptr);
  EXPECT_EQ(Locate(kProtoB), nullptr);

  EFI_HANDLE existing = nullptr;
  bs->InstallProtocolInterface(&existing, &kProtoC, EFI_NATIVE_INTERFACE, &c1);
  // A copy is passed so that the test can tell whether a failed call changed the caller's handle.
  // Here the handle existed before, so it must survive together with its C interface.
  EFI_HANDLE same = existing;
  EXPECT_EQ(bs->InstallMultipleProtocolInterfaces(&same, &kProtoA, &a1, &kProtoC, &c1, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(same, existing);
  EXPECT_EQ(Locate(kProtoA), nullptr);
  EXPECT_EQ(Locate(kProtoC), &c1);

  TestPath path{kNode, 7, kEnd};
  // Same bytes at another address: device paths are compared by content, so the second install is
  // a duplicate even on a new handle, and B is not kept either.
  TestPath samePath = path;
  EFI_HANDLE first = nullptr, second = nullptr;
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&first, &EFI_DEVICE_PATH_PROTOCOL_GUID, &path, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(bs->InstallMultipleProtocolInterfaces(&second, &kProtoB, &b1, &EFI_DEVICE_PATH_PROTOCOL_GUID,
                                                  &samePath, nullptr),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(Locate(kProtoB), nullptr);
}

TEST_F(CoreProtocolTest, UninstallMultipleRestoresEverythingOnFailure) {
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&handle, &kProtoA, &a1, &kProtoB, &b1, nullptr), EFI_SUCCESS);
  // The pair for A is right but B is given the wrong interface, so the whole call fails and both
  // must still be found afterwards.
  EXPECT_EQ(bs->UninstallMultipleProtocolInterfaces(handle, &kProtoA, &a1, &kProtoB, &a2, nullptr),
            EFI_INVALID_PARAMETER);
  VOID* found;
  EXPECT_EQ(bs->HandleProtocol(handle, &kProtoA, &found), EFI_SUCCESS);
  EXPECT_EQ(bs->HandleProtocol(handle, &kProtoB, &found), EFI_SUCCESS);
  ASSERT_EQ(bs->UninstallMultipleProtocolInterfaces(handle, &kProtoA, &a1, &kProtoB, &b1, nullptr), EFI_SUCCESS);
  EXPECT_EQ(bs->HandleProtocol(handle, &kProtoA, &found), EFI_INVALID_PARAMETER);
}

// Holds a pointer to the test's handle variable, not its value, because the handle does not exist
// until the install creates it.
struct InstallObserver {
  bool sawBoth = false;
  EFI_HANDLE* handle;
};
VOID EFIAPI CheckBothInstalled(EFI_EVENT, VOID* context) {
  auto* o = static_cast<InstallObserver*>(context);
  VOID* x;
  auto* bs = host::Platform::Current().BootServices();
  // Reading through the pointer works only if the new handle has been stored before notifications
  // run, so this check covers that order too.
  o->sawBoth = bs->HandleProtocol(*o->handle, &kProtoA, &x) == EFI_SUCCESS &&
               bs->HandleProtocol(*o->handle, &kProtoB, &x) == EFI_SUCCESS;
}

TEST_F(CoreProtocolTest, InstallMultipleNotifiesAfterTheWholeSet) {
  EFI_HANDLE handle = nullptr;
  InstallObserver observer{false, &handle};
  EFI_EVENT event;
  bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CheckBothInstalled, &observer, &event);
  VOID* registration;
  bs->RegisterProtocolNotify(&kProtoA, event, &registration);
  // The registration is for A, the first pair. Were the event signalled as soon as A was in place,
  // the callback would miss B and leave sawBoth false.
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&handle, &kProtoA, &a1, &kProtoB, &b1, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(observer.sawBoth);
}

TEST_F(CoreProtocolTest, OpenProtocolRecordsOpenersAndProtocolsPerHandle) {
  EFI_HANDLE controller = nullptr, agent = nullptr, other = nullptr;
  bs->InstallMultipleProtocolInterfaces(&controller, &kProtoA, &a1, &kProtoB, &b1, nullptr);
  bs->InstallProtocolInterface(&agent, &kProtoC, EFI_NATIVE_INTERFACE, &c1);
  bs->InstallProtocolInterface(&other, &kProtoC, EFI_NATIVE_INTERFACE, &c1);

  VOID* interface = nullptr;
  // A test open only asks whether the protocol is there, so it may pass a null interface pointer.
  EXPECT_EQ(bs->OpenProtocol(controller, &kProtoA, nullptr, agent, controller, EFI_OPEN_PROTOCOL_TEST_PROTOCOL),
            EFI_SUCCESS);
  // An open by driver must name its agent, so a null agent handle is refused.
  EXPECT_EQ(bs->OpenProtocol(controller, &kProtoA, &interface, nullptr, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->OpenProtocol(controller, &kProtoA, &interface, agent, controller, 0x40), EFI_INVALID_PARAMETER);
  ASSERT_EQ(bs->OpenProtocol(controller, &kProtoA, &interface, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_SUCCESS);
  EXPECT_EQ(interface, &a1);
  // The same agent opening again by driver is told that it already has it, while a different agent
  // below is denied.
  EXPECT_EQ(bs->OpenProtocol(controller, &kProtoA, &interface, agent, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ALREADY_STARTED);
  EXPECT_EQ(interface, &a1);
  EXPECT_EQ(bs->OpenProtocol(controller, &kProtoA, &interface, other, controller, EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_ACCESS_DENIED);
  EXPECT_EQ(bs->OpenProtocol(controller, &kProtoA, &interface, other, controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_SUCCESS);
  EXPECT_EQ(bs->OpenProtocol(controller, &kProtoA, &interface, other, controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
            EFI_SUCCESS);

  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* entries = nullptr;
  UINTN count = 0;
  ASSERT_EQ(bs->OpenProtocolInformation(controller, &kProtoA, &entries, &count), EFI_SUCCESS);
  // Two entries remain: the driver's open and the other agent's. The test open and the refused
  // opens leave no record, and the two identical GET opens share one entry with a count of 2.
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(entries[0].AgentHandle, agent);
  EXPECT_EQ(entries[0].Attributes, EFI_OPEN_PROTOCOL_BY_DRIVER);
  EXPECT_EQ(entries[1].OpenCount, 2u);
  bs->FreePool(entries);

  // The driver holds A: it cannot be uninstalled while the (non-driver) agent will not let go.
  EXPECT_EQ(bs->UninstallProtocolInterface(controller, &kProtoA, &a1), EFI_ACCESS_DENIED);
  // A close must match an open record by agent and controller. The first call removes that record,
  // so repeating it finds none.
  EXPECT_EQ(bs->CloseProtocol(controller, &kProtoA, agent, controller), EFI_SUCCESS);
  EXPECT_EQ(bs->CloseProtocol(controller, &kProtoA, agent, controller), EFI_NOT_FOUND);
  EXPECT_EQ(bs->UninstallProtocolInterface(controller, &kProtoA, &a1), EFI_SUCCESS);  // GET opens do not hold it

  EFI_GUID** guids = nullptr;
  ASSERT_EQ(bs->ProtocolsPerHandle(controller, &guids, &count), EFI_SUCCESS);
  // A has just been uninstalled, which leaves only B on the controller.
  ASSERT_EQ(count, 1u);
  EXPECT_TRUE(*guids[0] == kProtoB);
  // One call frees the whole result; the GUIDs that the array points to are not released
  // separately, as the zero count below confirms.
  bs->FreePool(guids);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 0u);
}

TEST_F(CoreProtocolTest, LocateHandleAllHandlesIncludesTheFirmwareImage) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  ASSERT_EQ(bs->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &handles), EFI_SUCCESS);
  // A fresh platform has exactly one handle, so anything that adds a handle during construction or
  // in the fixture changes this count.
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(handles[0], platform.FirmwareImageHandle());
  bs->FreePool(handles);
}

}  // namespace
