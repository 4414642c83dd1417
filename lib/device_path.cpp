/*
 * Reads, checks and builds UEFI device paths, which are packed runs of variable-length nodes
 * closed by an end node. IsDevicePathValid is the base: the functions that walk a whole path call
 * it first, because NextDevicePathNode simply follows the length stored in each node. The
 * functions that append, duplicate or create allocate a new pool buffer for the caller and leave
 * their inputs alone. The functions that search return pointers into the path they were given.
 */
#include "lib/device_path.h"

#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"

namespace {

const EFI_DEVICE_PATH_PROTOCOL* AsNode(const VOID* node) { return static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node); }

constexpr EFI_DEVICE_PATH_PROTOCOL kEndNode = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE,
                                               {END_DEVICE_PATH_LENGTH, 0}};

// Bytes of the path without its end node; false when malformed.
bool PathBodySize(const EFI_DEVICE_PATH_PROTOCOL* path, UINTN* size) {
  // Must come before the subtraction: GetDevicePathSize gives 0 for a malformed path, and 0 minus
  // the end node's length would wrap to a huge size.
  if (!IsDevicePathValid(path, 0)) return false;
  *size = GetDevicePathSize(path) - END_DEVICE_PATH_LENGTH;
  return true;
}

}  // namespace

UINT8 DevicePathType(const VOID* Node) { return AsNode(Node)->Type; }
UINT8 DevicePathSubType(const VOID* Node) { return AsNode(Node)->SubType; }
UINTN DevicePathNodeLength(const VOID* Node) {
  // The length is stored low byte first and may be unaligned, so it is put together from bytes:
  // 0x2C, 0x01 gives 0x012C, or 300.
  return static_cast<UINTN>(AsNode(Node)->Length[0]) | (static_cast<UINTN>(AsNode(Node)->Length[1]) << 8);
}
// Stores only the low 16 bits, so callers must make sure that Length fits.
UINT16 SetDevicePathNodeLength(VOID* Node, UINTN Length) {
  auto* node = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(Node);
  node->Length[0] = static_cast<UINT8>(Length);
  node->Length[1] = static_cast<UINT8>(Length >> 8);
  return static_cast<UINT16>(Length);
}
// Makes no check of its own. A node of length 0 would lead back to itself, so validate the path
// before looping with this.
EFI_DEVICE_PATH_PROTOCOL* NextDevicePathNode(const VOID* Node) {
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(const_cast<UINT8*>(static_cast<const UINT8*>(Node)) +
                                                     DevicePathNodeLength(Node));
}
bool IsDevicePathEndType(const VOID* Node) { return DevicePathType(Node) == END_DEVICE_PATH_TYPE; }
// An end-of-instance node has the same type but another subtype, so walks that stop here run
// through all instances of a path.
bool IsDevicePathEnd(const VOID* Node) {
  return IsDevicePathEndType(Node) && DevicePathSubType(Node) == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}
bool IsDevicePathEndInstance(const VOID* Node) {
  return IsDevicePathEndType(Node) && DevicePathSubType(Node) == END_INSTANCE_DEVICE_PATH_SUBTYPE;
}
VOID SetDevicePathEndNode(VOID* Node) { CopyMem(Node, &kEndNode, sizeof(kEndNode)); }

// MaxSize 0 means no limit; the walk then depends on the path's own nodes to end it. With MaxSize
// 14 and a first node of 12 bytes, only 2 bytes remain for the next header, and the path is
// rejected.
bool IsDevicePathValid(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, UINTN MaxSize) {
  if (DevicePath == nullptr) return false;
  const UINTN limit = MaxSize == 0 ? ~static_cast<UINTN>(0) : MaxSize;
  UINTN size = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL* node = DevicePath;; node = NextDevicePathNode(node)) {
    // Checked before the length is read, so a truncated header is not touched. size never exceeds
    // limit, so the subtraction cannot wrap.
    if (limit - size < END_DEVICE_PATH_LENGTH) return false;
    const UINTN length = DevicePathNodeLength(node);
    // The minimum makes every step move forward, which rules out an endless loop; the maximum
    // keeps the node within the limit.
    if (length < END_DEVICE_PATH_LENGTH || length > limit - size) return false;
    size += length;
    if (IsDevicePathEnd(node)) return length == END_DEVICE_PATH_LENGTH;
  }
}

// Counts the end node too. The result 0 stands for a NULL or malformed path, as even an empty path
// has its end node.
UINTN GetDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL* DevicePath) {
  if (!IsDevicePathValid(DevicePath, 0)) return 0;
  const EFI_DEVICE_PATH_PROTOCOL* node = DevicePath;
  while (!IsDevicePathEnd(node)) node = NextDevicePathNode(node);
  return static_cast<UINTN>(reinterpret_cast<const UINT8*>(node) - reinterpret_cast<const UINT8*>(DevicePath)) +
         END_DEVICE_PATH_LENGTH;
}

EFI_DEVICE_PATH_PROTOCOL* DuplicateDevicePath(const EFI_DEVICE_PATH_PROTOCOL* DevicePath) {
  const UINTN size = GetDevicePathSize(DevicePath);
  if (size == 0) return nullptr;
  return static_cast<EFI_DEVICE_PATH_PROTOCOL*>(AllocateCopyPool(size, DevicePath));
}

// A NULL path adds nothing, so two NULLs give a lone end node; a malformed one makes the call
// fail. The first path's end node is dropped: paths of 16 and 20 bytes give 12 + 16 + 4 = 32. In a
// multi-instance first path, the second follows the last instance only.
EFI_DEVICE_PATH_PROTOCOL* AppendDevicePath(const EFI_DEVICE_PATH_PROTOCOL* FirstDevicePath,
                                           const EFI_DEVICE_PATH_PROTOCOL* SecondDevicePath) {
  UINTN first = 0, second = 0;
  if (FirstDevicePath != nullptr && !PathBodySize(FirstDevicePath, &first)) return nullptr;
  if (SecondDevicePath != nullptr && !PathBodySize(SecondDevicePath, &second)) return nullptr;
  auto* result = static_cast<UINT8*>(AllocatePool(first + second + END_DEVICE_PATH_LENGTH));
  if (result == nullptr) return nullptr;
  CopyMem(result, FirstDevicePath, first);
  CopyMem(result + first, SecondDevicePath, second);
  SetDevicePathEndNode(result + first + second);
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(result);
}

EFI_DEVICE_PATH_PROTOCOL* AppendDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL* DevicePath,
                                               const EFI_DEVICE_PATH_PROTOCOL* DevicePathNode) {
  // Without a node the result is still a new buffer: a copy of the path, or a lone end node when
  // both are NULL.
  if (DevicePathNode == nullptr) return DevicePath != nullptr ? DuplicateDevicePath(DevicePath)
                                                              : AppendDevicePath(nullptr, nullptr);
  // The node's own length field decides how much is copied, so that many bytes must be readable.
  // No end node is needed after it.
  const UINTN nodeLength = DevicePathNodeLength(DevicePathNode);
  if (nodeLength < END_DEVICE_PATH_LENGTH) return nullptr;
  UINTN first = 0;
  if (DevicePath != nullptr && !PathBodySize(DevicePath, &first)) return nullptr;
  auto* result = static_cast<UINT8*>(AllocatePool(first + nodeLength + END_DEVICE_PATH_LENGTH));
  if (result == nullptr) return nullptr;
  CopyMem(result, DevicePath, first);
  CopyMem(result + first, DevicePathNode, nodeLength);
  SetDevicePathEndNode(result + first + nodeLength);
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(result);
}

EFI_DEVICE_PATH_PROTOCOL* CreateDeviceNode(UINT8 NodeType, UINT8 NodeSubType, UINT16 NodeLength) {
  // A shorter node could not hold the type, subtype and length written below. Bytes after that
  // header stay zero for the caller to fill.
  if (NodeLength < END_DEVICE_PATH_LENGTH) return nullptr;
  auto* node = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(AllocateZeroPool(NodeLength));
  if (node == nullptr) return nullptr;
  node->Type = NodeType;
  node->SubType = NodeSubType;
  SetDevicePathNodeLength(node, NodeLength);
  return node;
}

EFI_DEVICE_PATH_PROTOCOL* CreateFilePathNode(const CHAR16* FileName) {
  if (FileName == nullptr) return nullptr;
  const UINTN length = SIZE_OF_FILEPATH_DEVICE_PATH + StrSize(FileName);
  // The length field has 16 bits; without this test the cast below would cut the length, and the
  // name copy would run past the node.
  if (length > 0xFFFF) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL* node = CreateDeviceNode(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, static_cast<UINT16>(length));
  if (node != nullptr) CopyMem(reinterpret_cast<FILEPATH_DEVICE_PATH*>(node)->PathName, FileName, StrSize(FileName));
  return node;
}

// The result is the path installed on the handle, not a copy, so callers must not free or change
// it.
EFI_DEVICE_PATH_PROTOCOL* DevicePathFromHandle(EFI_HANDLE Handle) {
  if (Handle == nullptr || gBS == nullptr) return nullptr;
  VOID* path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &path))) return nullptr;
  return static_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
}

// A NULL Device, or one without a device path, gives a path that holds only the file node.
EFI_DEVICE_PATH_PROTOCOL* FileDevicePath(EFI_HANDLE Device, const CHAR16* FileName) {
  EFI_DEVICE_PATH_PROTOCOL* node = CreateFilePathNode(FileName);
  if (node == nullptr) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL* path = AppendDevicePathNode(DevicePathFromHandle(Device), node);
  // The append copies the node, so the temporary one is freed whether or not that succeeded.
  FreePool(node);
  return path;
}

// Returns the first match in any instance, as a pointer into DevicePath that must not be freed
// separately.
EFI_DEVICE_PATH_PROTOCOL* FindDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, UINT8 Type, UINT8 SubType) {
  if (!IsDevicePathValid(DevicePath, 0)) return nullptr;
  for (const EFI_DEVICE_PATH_PROTOCOL* node = DevicePath; !IsDevicePathEnd(node); node = NextDevicePathNode(node))
    if (DevicePathType(node) == Type && DevicePathSubType(node) == SubType)
      return const_cast<EFI_DEVICE_PATH_PROTOCOL*>(node);
  return nullptr;
}

EFI_DEVICE_PATH_PROTOCOL* LastDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL* DevicePath) {
  if (!IsDevicePathValid(DevicePath, 0)) return nullptr;
  // Stays NULL when the path consists of its end node alone.
  const EFI_DEVICE_PATH_PROTOCOL* last = nullptr;
  for (const EFI_DEVICE_PATH_PROTOCOL* node = DevicePath; !IsDevicePathEnd(node); node = NextDevicePathNode(node))
    last = node;
  return const_cast<EFI_DEVICE_PATH_PROTOCOL*>(last);
}

// Compares the bodies without their end nodes, since a longer path has another node where the
// prefix ends. A prefix body of 12 bytes against a path body of 20 compares 12 bytes. An empty
// prefix matches every valid path.
bool DevicePathStartsWith(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, const EFI_DEVICE_PATH_PROTOCOL* Prefix) {
  UINTN pathBody = 0, prefixBody = 0;
  if (!PathBodySize(DevicePath, &pathBody) || !PathBodySize(Prefix, &prefixBody)) return false;
  if (prefixBody > pathBody || CompareMem(DevicePath, Prefix, prefixBody) != 0) return false;
  // The match must end on a node boundary of DevicePath.
  const EFI_DEVICE_PATH_PROTOCOL* node = DevicePath;
  UINTN offset = 0;
  while (offset < prefixBody) {
    offset += DevicePathNodeLength(node);
    node = NextDevicePathNode(node);
  }
  return offset == prefixBody;
}
