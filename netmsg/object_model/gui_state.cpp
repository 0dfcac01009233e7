/*
 * Copies saved window layouts and moves them to and from streams and files. Saving goes down the
 * tree: a form state writes its properties, then its tree, splitter and grid lists, and each list
 * writes its class name, its count and its items. Loading takes the same path in the same order,
 * so every WritePart must stay in step with its ReadPart. Class names serve as markers: a reader
 * that meets another name steps back and leaves it for the next one. File access goes through a
 * memory stream in both directions.
 */
#include "netmsg/object_model/gui_state.h"

#include "foundation/errors.h"
#include "foundation/file_replace.h"
#include "foundation/streams.h"
#include "netmsg/published_properties.h"
#include "platform/folders.h"

namespace foundation {

// The properties named here are the ones the stream carries for a class. TagCount goes through
// accessors: writing takes the length of TagList, while reading stores the number in the field for
// ReadPart to use.
NX_DEFINE_CLASS(TVSTNode, NX_PROP(ID), NX_PROP_RW(TagCount, StreamTagCount, SetStreamTagCount))
NX_DEFINE_CLASS(TVSTExpandedNode, NX_PROP(ID), NX_PROP(Level))
NX_DEFINE_CLASS(TVSTColumn, NX_PROP(Width), NX_PROP(Position))
NX_DEFINE_CLASS(TVSTExpandedNodeList)
NX_DEFINE_CLASS(TVSTColumnList)
NX_DEFINE_CLASS(TVSTState, NX_PROP(VstName), NX_PROP(VstParent), NX_PROP(ColumnSorted), NX_PROP(ColumnSortDirection),
                NX_PROP(HorizontalScrollPos), NX_PROP(VerticalScrollPos), NX_PROP(IsVstStateExist))
NX_DEFINE_CLASS(TGUISplitter, NX_PROP(SplitterName), NX_PROP(SplitterParent), NX_PROP(Position))
NX_DEFINE_CLASS(ThvxGridState)
NX_DEFINE_CLASS(TVSTStateList)
NX_DEFINE_CLASS(TSplitterList)
NX_DEFINE_CLASS(ThvxGridStateList)
NX_DEFINE_CLASS(TGUIState, NX_PROP(SelectedTab), NX_PROP(SecondarySelectedTab), NX_PROP(FocusControlName),
                NX_PROP(Left), NX_PROP(Top), NX_PROP(Width), NX_PROP(Height), NX_PROP(FormName), NX_PROP(ID),
                NX_PROP(Tag))
NX_DEFINE_CLASS(TGUIStateList)

namespace {

// Layout classes are found by name when a state list copies another.
const bool gLayoutClassesRegistered = [] {
  // The bool exists to run this loop during static initialization. TGUIStateList::Assign depends
  // on it, because it creates each copy through FindClass.
  for (const netmsg::TClassInfo* info :
       {&TVSTNode::StaticClassInfo(), &TVSTExpandedNode::StaticClassInfo(), &TVSTColumn::StaticClassInfo(),
        &TVSTExpandedNodeList::StaticClassInfo(), &TVSTColumnList::StaticClassInfo(), &TVSTState::StaticClassInfo(),
        &TGUISplitter::StaticClassInfo(), &ThvxGridState::StaticClassInfo(), &TVSTStateList::StaticClassInfo(),
        &TSplitterList::StaticClassInfo(), &ThvxGridStateList::StaticClassInfo(), &TGUIState::StaticClassInfo(),
        &TGUIStateList::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  return true;
}();

// Marks the start of the tags in a stream. With another name here, layouts already saved would
// load without their tags, and the lists after them would not be recognised either.
constexpr const char* kTagListClassName = "TIntegerList";

// Reads a class name and compares it with the expected one; on another name the reader
// goes back to where the name began.
bool ReadExpectedClassName(TVSTReader& reader, std::string_view expected) {
  int64_t start = reader.Position();
  if (reader.ReadString() == expected) return true;
  // Putting the name back lets the next reader try it, which is how a part that is absent from the
  // stream gets skipped.
  reader.Stream().SetPosition(start);
  return false;
}

// An object part: class name, 0x01, property records, 0x00. False (nothing read after
// the name) when the class name is not the object's.
bool ReadObjectPart(TVSTReader& reader, netmsg::TPersistent& object) {
  // On a mismatch the object keeps the values it had.
  if (!ReadExpectedClassName(reader, object.ClassInfo().Name())) return false;
  reader.ReadListBegin();
  reader.ReadPropertyList(object);
  reader.ReadListEnd();
  return true;
}

// A count taken from the stream: every item needs at least one byte.
int32_t ReadCount(TVSTReader& reader) {
  int32_t count = reader.ReadInteger();
  // The sign is tested before the cast, since -1 as an unsigned 64-bit number would be
  // 18446744073709551615.
  if (count < 0) throw netmsg::EReadError("Invalid property value");
  reader.CheckLength(static_cast<uint64_t>(count));
  return count;
}

// The stream is complete before the file is touched, so an exception while a layout is being
// written out leaves the old file as it was.
void WriteBytes(const std::string& fileName, const TMemoryStream& stream) {
  if (!ReplaceFileContents(fileName, stream.View())) throw Exception("Cannot create file \"" + fileName + "\"");
}

}  // namespace

// ---- Lists --------------------------------------------------------------------------------------

template <class T>
void TGUIObjectList<T>::WritePart(TVSTWriter& Writer) const {
  // The count has to equal the number of parts that follow, as ReadPart relies on it alone to know
  // where the list ends. A list of two columns gives its class name, the integer 2 and two column
  // parts.
  Writer.WriteString(ClassName());
  Writer.WriteInteger(Count());
  for (int k = 0; k < Count(); ++k) Items(k)->WritePart(Writer);
}

template <class T>
void TGUIObjectList<T>::ReadPart(TVSTReader& Reader, int64_t StreamSize) {
  // Clearing comes before the name check, so a list missing from the stream ends up empty instead
  // of keeping old items.
  Clear();
  if (!ReadExpectedClassName(Reader, ClassInfo().Name())) return;
  int32_t count = ReadCount(Reader);
  // Each item joins the list before it is read. One whose class name does not match therefore
  // stays with its defaults, and an exception leaves the items read so far in the list.
  for (int32_t k = 0; k < count; ++k) AddNew()->ReadPart(Reader, StreamSize);
}

// The bodies of WritePart and ReadPart are visible in this source alone, so other sources link
// against these instantiations. A list of a new item class needs its own line here, and that class
// must supply CopyFrom, WritePart and ReadPart.
template class TGUIObjectList<TVSTExpandedNode>;
template class TGUIObjectList<TVSTColumn>;
template class TGUIObjectList<TVSTState>;
template class TGUIObjectList<TGUISplitter>;
template class TGUIObjectList<ThvxGridState>;
template class TGUIObjectList<TGUIState>;

bool TVSTExpandedNodeList::IsNodeExpanded(int32_t anID, int32_t aLevel) const {
  // An item that was never filled in has -1 for both values, so without this test a query for -1
  // would match it.
  if (anID < 0 || aLevel < 0) return false;
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->ID == anID && Items(k)->Level == aLevel) return true;
  return false;
}

void TVSTExpandedNodeList::AddNodeExpanded(int32_t anID, int32_t aLevel) {
  // Adding node 5 at level 1 twice leaves one entry, so a single removal is enough to collapse it.
  if (IsNodeExpanded(anID, aLevel)) return;
  TVSTExpandedNode* node = AddExpandedNode();
  node->ID = anID;
  node->Level = aLevel;
}

void TVSTExpandedNodeList::RemoveNodeExpanded(int32_t anID, int32_t aLevel) {
  if (anID < 0 || aLevel < 0) return;
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->ID == anID && Items(k)->Level == aLevel) {
      // Deletion shifts the later items down, so the loop must not go on with the same index. Just
      // the first match goes, even if a loaded list holds the pair twice.
      Delete(k);
      return;
    }
}

TVSTState* TVSTStateList::GetVstState(const std::string& VstName, const std::string& VstParent) const {
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->VstName == VstName && Items(k)->VstParent == VstParent) return Items(k);
  return nullptr;
}

// Returns the first splitter with both names equal, or null when there is none. The list keeps
// ownership, so the pointer is valid only while the item stays in it.
TGUISplitter* TSplitterList::GetSplitter(const std::string& SplitterName, const std::string& SplitterParent) const {
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->SplitterName == SplitterName && Items(k)->SplitterParent == SplitterParent) return Items(k);
  return nullptr;
}

// Same search and ownership as GetSplitter.
ThvxGridState* ThvxGridStateList::GetGridState(const std::string& gridName, const std::string& gridParent) const {
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->gridName == gridName && Items(k)->gridParent == gridParent) return Items(k);
  return nullptr;
}

// ---- Items --------------------------------------------------------------------------------------

void TVSTNode::CopyFrom(const TVSTNode& Source) {
  ID = Source.ID;
  TagList.Clear();
  TagList.AddIntegers(Source.TagList);
  // The count comes from the copied tags and not from Source.TagCount, which does not follow tags
  // added straight to TagList.
  TagCount = TagList.Count();
}

void TVSTNode::WritePart(TVSTWriter& Writer) const {
  // This writes TagCount as a property, and the tags after it carry no count of their own. Three
  // tags give TagCount 3, the tag list's name and three integers.
  netmsg::WriteObjectProperties(Writer, *this);
  Writer.WriteString(kTagListClassName);
  for (int k = 0; k < TagList.Count(); ++k) Writer.WriteInteger(TagList.GetItem(k));
}

void TVSTNode::ReadPart(TVSTReader& Reader, int64_t StreamSize) {
  // The object part must be read first because it sets TagCount, which bounds the loop below.
  if (!ReadObjectPart(Reader, *this)) return;
  if (!ReadExpectedClassName(Reader, kTagListClassName)) return;
  TagList.Clear();
  if (TagCount < 0) throw netmsg::EReadError("Invalid property value");
  // A tag takes at least one byte, so the count is also the least length the rest of the stream
  // must have.
  Reader.CheckLength(static_cast<uint64_t>(TagCount));
  for (int32_t k = 0; k < TagCount; ++k) TagList.Add(Reader.ReadInteger());
}

void TVSTExpandedNode::Assign(const netmsg::TPersistent& Source) {
  auto* source = dynamic_cast<const TVSTExpandedNode*>(&Source);
  // A source of another class is left to the base class, as in the other Assign methods here.
  if (!source) return inherited::Assign(Source);
  ID = source->ID;
  Level = source->Level;
}
void TVSTExpandedNode::WritePart(TVSTWriter& Writer) const { netmsg::WriteObjectProperties(Writer, *this); }
void TVSTExpandedNode::ReadPart(TVSTReader& Reader, int64_t) { ReadObjectPart(Reader, *this); }

void TVSTColumn::Assign(const netmsg::TPersistent& Source) {
  auto* source = dynamic_cast<const TVSTColumn*>(&Source);
  if (!source) return inherited::Assign(Source);
  Width = source->Width;
  Position = source->Position;
}
void TVSTColumn::WritePart(TVSTWriter& Writer) const { netmsg::WriteObjectProperties(Writer, *this); }
void TVSTColumn::ReadPart(TVSTReader& Reader, int64_t) { ReadObjectPart(Reader, *this); }

void TVSTState::Assign(const netmsg::TPersistent& Source) {
  auto* source = dynamic_cast<const TVSTState*>(&Source);
  if (!source) return inherited::Assign(Source);
  // Without this test, CopyItems would clear the expanded nodes and columns of the source before
  // copying them.
  if (source == this) return;
  ColumnSorted = source->ColumnSorted;
  ColumnSortDirection = source->ColumnSortDirection;
  VerticalScrollPos = source->VerticalScrollPos;
  HorizontalScrollPos = source->HorizontalScrollPos;
  SelectedNode.CopyFrom(source->SelectedNode);
  ExpandedNodeList.CopyItems(source->ExpandedNodeList);
  ColumnList.CopyItems(source->ColumnList);
}

// TVSTStateList::CopyItems uses this method, so the trees of a copied form keep the names that
// GetVstState searches for.
void TVSTState::CopyFrom(const TVSTState& Source) {
  Assign(Source);
  IsVstStateExist = Source.IsVstStateExist;
  VstName = Source.VstName;
  VstParent = Source.VstParent;
  ColumnStateList.CopyItems(Source.ColumnStateList);
}

void TVSTState::WritePart(TVSTWriter& Writer) const {
  netmsg::WriteObjectProperties(Writer, *this);
  SelectedNode.WritePart(Writer);
  ExpandedNodeList.WritePart(Writer);
  ColumnList.WritePart(Writer);
}

void TVSTState::ReadPart(TVSTReader& Reader, int64_t StreamSize) {
  int64_t start = Reader.Position();
  if (!ReadExpectedClassName(Reader, ClassInfo().Name())) return;
  // The first read only tests whether a tree state is present. The position goes back because
  // ReadObjectPart reads the class name itself.
  Reader.Stream().SetPosition(start);
  // Set before the properties are read, so a stored false still wins and a stream without the
  // property leaves true.
  IsVstStateExist = true;  // the stored value follows
  ReadObjectPart(Reader, *this);
  SelectedNode.ReadPart(Reader, StreamSize);
  ExpandedNodeList.ReadPart(Reader, StreamSize);
  ColumnList.ReadPart(Reader, StreamSize);
}

void TGUISplitter::Assign(const netmsg::TPersistent& Source) {
  auto* source = dynamic_cast<const TGUISplitter*>(&Source);
  if (!source) return inherited::Assign(Source);
  SplitterName = source->SplitterName;
  SplitterParent = source->SplitterParent;
  Position = source->Position;
  IsSplitterExist = source->IsSplitterExist;
}
void TGUISplitter::WritePart(TVSTWriter& Writer) const { netmsg::WriteObjectProperties(Writer, *this); }
void TGUISplitter::ReadPart(TVSTReader& Reader, int64_t) {
  // The flag is not a published property, so it is never saved; a successful read is what sets it.
  if (ReadObjectPart(Reader, *this)) IsSplitterExist = true;
}

// Unlike TVSTState::Assign, this copies the names too, so CopyFrom can simply forward to it.
void ThvxGridState::Assign(const netmsg::TPersistent& Source) {
  auto* source = dynamic_cast<const ThvxGridState*>(&Source);
  if (!source) return inherited::Assign(Source);
  gridName = source->gridName;
  gridParent = source->gridParent;
  SelectedList = source->SelectedList;
}
void ThvxGridState::WritePart(TVSTWriter& Writer) const { netmsg::WriteObjectProperties(Writer, *this); }
void ThvxGridState::ReadPart(TVSTReader& Reader, int64_t) { ReadObjectPart(Reader, *this); }

// ---- TGUIState ----------------------------------------------------------------------------------

bool TGUIState::IsFormStateExists() const { return !(Top == -1 && Left == -1 && Width == -1 && Height == -1); }

// TreeViewID is an index into VSTStateList, not a stored number: with two trees, 0 and 1 are valid
// and 2 gives false. Reordering the list changes which tree an index means.
bool TGUIState::IsNodeExpanded(int TreeViewID, int32_t NodeID, int32_t Level) const {
  if (TreeViewID < 0 || TreeViewID >= VSTStateList.Count()) return false;
  return VSTStateList.Items(TreeViewID)->ExpandedNodeList.IsNodeExpanded(NodeID, Level);
}

void TGUIState::AddNodeExpanded(int TreeViewID, int32_t NodeID, int32_t Level) {
  if (TreeViewID < 0 || TreeViewID >= VSTStateList.Count()) return;
  VSTStateList.Items(TreeViewID)->ExpandedNodeList.AddNodeExpanded(NodeID, Level);
}

void TGUIState::RemoveNodeExpanded(int TreeViewID, int32_t NodeID, int32_t Level) {
  if (TreeViewID < 0 || TreeViewID >= VSTStateList.Count()) return;
  VSTStateList.Items(TreeViewID)->ExpandedNodeList.RemoveNodeExpanded(NodeID, Level);
}

void TGUIState::Assign(const netmsg::TPersistent& Source) {
  auto* source = dynamic_cast<const TGUIState*>(&Source);
  if (!source) return inherited::Assign(Source);
  // Assigning a form to itself would empty its three lists.
  if (source == this) return;
  Top = source->Top;
  Left = source->Left;
  Width = source->Width;
  Height = source->Height;
  SelectedTab = source->SelectedTab;
  SecondarySelectedTab = source->SecondarySelectedTab;
  FocusControlName = source->FocusControlName;
  FormName = source->FormName;
  ID = source->ID;
  Tag = source->Tag;
  VSTStateList.CopyItems(source->VSTStateList);
  SplitterList.CopyItems(source->SplitterList);
  hvxGridList.CopyItems(source->hvxGridList);
}

void TGUIState::WritePart(TVSTWriter& Writer) const {
  netmsg::WriteObjectProperties(Writer, *this);
  VSTStateList.WritePart(Writer);
  SplitterList.WritePart(Writer);
  hvxGridList.WritePart(Writer);
}

// StreamSize is handed down through the readers for the grid test below. In a list stream the
// closing 0x00 is the last byte, so in a 500-byte stream whose last form has no grids the position
// is 499 and the test skips them. A form without grids that is followed by another does try to
// read them, finds the next form's class name, and steps back so that form loads normally.
void TGUIState::ReadPart(TVSTReader& Reader, int64_t StreamSize) {
  if (!ReadObjectPart(Reader, *this)) return;
  VSTStateList.ReadPart(Reader, StreamSize);
  SplitterList.ReadPart(Reader, StreamSize);
  // Layouts saved before grids were recorded end after the splitters.
  if (Reader.Position() < StreamSize - 1) hvxGridList.ReadPart(Reader, StreamSize);
}

// A single form is written without the 0x01 and 0x00 that enclose a list, so a file saved by
// TGUIState cannot be loaded by TGUIStateList, nor the reverse.
void TGUIState::SaveToStream(foundation::TStream& Stream) const {
  TVSTWriter writer(Stream);
  writer.WriteSignature();
  WritePart(writer);
}

void TGUIState::LoadFromStream(foundation::TStream& Stream) {
  // The layout must begin at offset 0, whatever position the caller left the stream at.
  Stream.SetPosition(0);
  TVSTReader reader(Stream);
  reader.ReadSignature();
  ReadPart(reader, Stream.Size());
}

void TGUIState::SaveToFile(const std::string& FileName) const {
  TMemoryStream stream;
  SaveToStream(stream);
  WriteBytes(FileName, stream);
}

void TGUIState::LoadFromFile(const std::string& FileName) {
  // A missing file leaves the current values in place, while a file that exists but cannot be read
  // raises an exception.
  if (!platform::FileExists(FileName)) return;
  TMemoryStream stream;
  if (!stream.LoadFromFile(FileName)) throw Exception("Cannot open file \"" + FileName + "\"");
  LoadFromStream(stream);
}

// ---- TGUIStateList ------------------------------------------------------------------------------

TGUIState* TGUIStateList::GetGUIState(const std::string& aFormName) {
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->FormName == aFormName) return Items(k);
  // The look-up adds to the list when nothing matches, so the result is never null. The new
  // state's ID stays -1, and a later look-up by number will not find it under any other value.
  TGUIState* state = AddGUIState();
  state->FormName = aFormName;
  return state;
}

TGUIState* TGUIStateList::GetGUIState(int32_t aID) {
  // A search for -1 returns the first state without a number, which may be one created by form
  // name.
  for (int k = 0; k < Count(); ++k)
    if (Items(k)->ID == aID) return Items(k);
  TGUIState* state = AddGUIState();
  state->ID = aID;
  return state;
}

void TGUIStateList::Assign(const netmsg::TPersistent& Source) {
  auto* source = dynamic_cast<const TGUIStateList*>(&Source);
  if (!source) return inherited::Assign(Source);
  // Clear would otherwise destroy the items about to be copied.
  if (source == this) return;
  Clear();
  for (int k = 0; k < source->Count(); ++k) {
    const TGUIState* item = source->Items(k);
    // The name is that of the item's actual class, so a state of a registered derived class is
    // copied as that class and not as a plain TGUIState.
    const netmsg::TClassInfo* info = netmsg::FindClass(item->ClassInfo().Name());
    std::unique_ptr<netmsg::TPersistent> created = info ? info->CreateInstance() : nullptr;
    auto* state = dynamic_cast<TGUIState*>(created.get());
    // Reached when the class is not registered or is not a form state. The list has already been
    // cleared by then and holds just the copies made so far.
    if (!state) throw EAssignError("Cannot assign a " + item->ClassName() + " to a " + ClassName());
    // Ownership moves from the base-class pointer to the typed one that Add takes; without the
    // release both would delete the object.
    created.release();
    std::unique_ptr<TGUIState> owned(state);
    owned->Assign(*item);
    Add(std::move(owned));
  }
}

void TGUIStateList::SaveToStream(foundation::TStream& Stream) const {
  TVSTWriter writer(Stream);
  writer.WriteSignature();
  writer.WriteListBegin();
  WritePart(writer);
  // This closing byte is the one TGUIState::ReadPart allows for when it compares the position with
  // StreamSize - 1.
  writer.WriteListEnd();
}

void TGUIStateList::LoadFromStream(foundation::TStream& Stream) {
  Stream.SetPosition(0);
  TVSTReader reader(Stream);
  reader.ReadSignature();
  reader.ReadListBegin();
  // Replaces the current items, since the list is cleared before its part is read.
  ReadPart(reader, Stream.Size());
  reader.ReadListEnd();
}

void TGUIStateList::SaveToFile(const std::string& FileName) const {
  TMemoryStream stream;
  SaveToStream(stream);
  WriteBytes(FileName, stream);
}

void TGUIStateList::LoadFromFile(const std::string& FileName) {
  // With no file yet, the list keeps the states it already has.
  if (!platform::FileExists(FileName)) return;
  TMemoryStream stream;
  if (!stream.LoadFromFile(FileName)) throw Exception("Cannot open file \"" + FileName + "\"");
  LoadFromStream(stream);
}

}  // namespace foundation
