// Distinguished names as attribute lists: strict and lenient decoding,
// writing back, equality, editing and copying.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "certs/x509/node_reading.h"
#include "certs/x509/relative_distinguished_name.h"
#include "certs/x509/x509_error.h"
#include "runtime/exception.h"
#include "tests/certs/x509/x509_test_util.h"

namespace kwz::x509 {
namespace {

using namespace testing;

// "<type>/<tag>/<value>/<group>; ..." with octets in hex.
std::string Describe(const TElRelativeDistinguishedName& name) {
  std::string out;
  for (int i = 0; i < name.Count(); ++i) {
    if (i > 0) out += "; ";
    // The tag is wrapped in a one-octet Bytes so ToHex prints it as two digits, e.g. 0x13 as "13".
    // An entry with no type or value prints empty fields, as in "/04//8".
    out += Cat(ToHex(name.Types(i)), "/", ToHex(Bytes{name.Tags(i)}), "/", ToHex(name.Values(i)), "/",
               std::to_string(name.Groups(i)));
  }
  return out;
}

std::unique_ptr<asn1::TElASN1ConstrainedTag> Parse(const Bytes& der) {
  auto root = std::make_unique<asn1::TElASN1ConstrainedTag>();
  // EXPECT_TRUE records a parse failure but does not stop the test, so the root is still returned.
  // Callers use ChildAt(0) as the Name element.
  EXPECT_TRUE(root->ParseBytes(der.data(), static_cast<std::int64_t>(der.size())));
  return root;
}

using der::Encoding;

// Printable values carry tag 0x13, which is the tag seen for these two in the expected strings.
const Bytes kCnA = Attribute(kCommonName, Printable("A"));
const Bytes kOB = Attribute(kOrganization, Printable("B"));

// Names both decodings read alike, and names the strict one refuses.
const struct {
  const char* name;
  Bytes der;
  // Says whether LoadCertificateName finishes without EElCertificateError and whether LoadFromTag
  // returns true.
  bool valid;
  // Each SET gets the next group number from 0, and attributes in one SET share it. In "empty SET
  // adds nothing" the empty SET still uses group 0, so the commonName gets group 1.
  const char* attributes;  // what both read (the lenient one up to the fault)
} kNames[] = {
    {"one SET per attribute", Name({Attribute(kCountry, Printable("ES")), Attribute(kOrganization, Utf8("X")), kCnA}),
     true, "550406/13/4553/0; 55040A/0C/58/1; 550403/13/41/2"},
    {"multi-valued RDN", DerSequence({DerSet({kCnA, Attribute(kSerialNumberAttribute, Printable("B"))}), DerSet({kOB})}),
     true, "550403/13/41/0; 550405/13/42/0; 55040A/13/42/1"},
    {"BMPString kept as UTF-16BE", Name({Attribute(kCommonName, DerElement(0x1E, Hex("00 D1")))}), true,
     "550403/1E/00D1/0"},
    {"empty Name", DerSequence({}), true, ""},
    {"empty SET adds nothing", DerSequence({DerSet({}), DerSet({kCnA})}), true, "550403/13/41/1"},
    {"SEQUENCE instead of SET", DerSequence({DerSet({kCnA}), DerSequence({kOB})}), false, "550403/13/41/0"},
    {"attribute of three elements", Name({DerSequence({DerOid(kCommonName), Printable("A"), Printable("B")})}), false,
     ""},
    {"attribute type not an OID", Name({DerSequence({Printable("A"), Printable("B")})}), false, ""},
    {"attribute as a SET", DerSequence({DerSet({DerSet({DerOid(kCommonName), Printable("A")})})}), false, ""},
};

TEST(RelativeDistinguishedName, LoadCertificateName) {
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    const auto root = Parse(c.der);
    TElRelativeDistinguishedName name;
    // The entry is added before loading so the test shows that a load first empties the list:
    // "left over" never appears, not even when the strict load throws.
    name.Add(Str(Hex("55 04 0B")), "left over", 0x13);
    try {
      // LoadCertificateName takes the constrained tag type, so the child is cast; LoadFromTag
      // below takes the child as ChildAt returns it.
      name.LoadCertificateName(static_cast<const asn1::TElASN1ConstrainedTag&>(*root->ChildAt(0)));
      EXPECT_TRUE(c.valid);
    } catch (const EElCertificateError& e) {
      EXPECT_FALSE(c.valid);
      EXPECT_STREQ(e.what(), "Invalid certificate data");
    }
    // This holds whether or not the load threw: both decoders keep the attributes read before the
    // fault. In "SEQUENCE instead of SET" the commonName from the first SET stays.
    EXPECT_EQ(Describe(name), c.attributes);
  }
}

TEST(RelativeDistinguishedName, LoadFromTag) {
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    const auto root = Parse(c.der);
    TElRelativeDistinguishedName name;
    // The lenient decoder reports a fault by returning false rather than by throwing. The false
    // argument keeps the check of the outer identifier, which LoadFromTagOuterIdentifier covers.
    EXPECT_EQ(name.LoadFromTag(*root->ChildAt(0), false), c.valid);
    EXPECT_EQ(Describe(name), c.attributes);
  }
}

TEST(RelativeDistinguishedName, ConstructedValues) {
  // An attribute whose value is a constructed SEQUENCE { INTEGER 5 }.
  const Bytes der = Name({Attribute(kCommonName, DerSequence({Hex("02 01 05")}))});
  const auto root = Parse(der);
  TElRelativeDistinguishedName strict;
  strict.LoadCertificateName(static_cast<const asn1::TElASN1ConstrainedTag&>(*root->ChildAt(0)));
  // The strict decoder stores a value that is not a primitive string as its whole encoding (30 03
  // 02 01 05) under tag 4.
  EXPECT_EQ(Describe(strict), "550403/04/3003020105/0") << "whole encoding, tag 4";
  TElRelativeDistinguishedName lenient;
  EXPECT_TRUE(lenient.LoadFromTag(*root->ChildAt(0), false));
  // The lenient decoder stores the content octets (02 01 05) with the value's own tag 0x30, so the
  // two decoders differ for the same input.
  EXPECT_EQ(Describe(lenient), "550403/30/020105/0") << "content octets, the value's own tag";

  asn1::TElASN1ConstrainedTag written;
  // SaveToTag writes a tag 4 entry as an OCTET STRING around the stored octets. The strict form
  // therefore does not reproduce the input encoding.
  strict.SaveToTag(written);
  EXPECT_EQ(ToHex(Encoding(written)), ToHex(Name({Attribute(kCommonName, DerOctetString(Hex("30 03 02 01 05")))})))
      << "written back inside an OCTET STRING";
}

TEST(RelativeDistinguishedName, LoadFromTagOuterIdentifier) {
  // A [4] holding the SETs directly: refused unless the outer identifier is ignored.
  const auto tagged = Parse(DerElement(0xA4, DerSet({kCnA})));
  TElRelativeDistinguishedName name;
  name.Add(Str(kOrganization), "kept", 0x13);
  // A failed lenient load leaves the list untouched, unlike LoadCertificateName, which empties it
  // before reading.
  EXPECT_FALSE(name.LoadFromTag(*tagged->ChildAt(0), false));
  EXPECT_EQ(name.Count(), 1) << "the list is left as it was";
  // With true, the identifier 0xA4 is not checked and the SET children are read as the Name's.
  EXPECT_TRUE(name.LoadFromTag(*tagged->ChildAt(0), true));
  EXPECT_EQ(Describe(name), "550403/13/41/0");
}

TEST(RelativeDistinguishedName, SaveToTag) {
  const struct {
    const char* name;
    Bytes loaded;  // loaded leniently, then written back
    Bytes expected;
  } cases[] = {
      {"one SET per group", Name({kCnA, kOB}), Name({kCnA, kOB})},
      {"multi-valued RDN stays one SET", DerSequence({DerSet({kCnA, kOB})}), DerSequence({DerSet({kCnA, kOB})})},
      {"empty list", DerSequence({}), DerSequence({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto root = Parse(c.loaded);
    TElRelativeDistinguishedName name;
    ASSERT_TRUE(name.LoadFromTag(*root->ChildAt(0), false));
    asn1::TElASN1ConstrainedTag node;
    // The identifier is set to OCTET STRING before saving. The expected output is a SEQUENCE, so
    // SaveToTag replaces whatever identifier the node had.
    node.Identifier = 0x04;
    EXPECT_TRUE(name.SaveToTag(node));
    EXPECT_EQ(ToHex(Encoding(node)), ToHex(c.expected));
  }
}

TEST(RelativeDistinguishedName, AddCountAndFields) {
  TElRelativeDistinguishedName name;
  // Add returns the new entry's index, and each added entry gets a group of its own, equal to that
  // index here.
  EXPECT_EQ(name.Add(Str(kCommonName), "A", 0), 0);
  EXPECT_EQ(name.Add(Str(kOrganization), "B", 0x0C), 1);
  EXPECT_EQ(Describe(name), "550403/04/41/0; 55040A/0C/42/1") << "tag 0 kept as 4, a group each";
  name.SetGroups(1, 7);
  name.SetCount(3);
  // SetCount grows the list with an entry that has an empty type and value, tag 04 and group 8,
  // one more than the 7 set just before.
  EXPECT_EQ(Describe(name), "550403/04/41/0; 55040A/0C/42/7; /04//8");
  // Shrinking drops the entries past the new count, so index 1 is out of range from here on.
  name.SetCount(1);
  EXPECT_EQ(Describe(name), "550403/04/41/0");
  EXPECT_THROW(name.Types(1), EListError);
  try {
    name.Values(-1);
  } catch (const EListError& e) {
    // An out-of-range index, negative or too large, raises EListError with the index in the
    // message.
    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
  }

  asn1::TElASN1ConstrainedTag node;
  name.Add(Str(kCommonName), "C", 0x13);
  name.SaveToTag(node);
  // Tag 4, which Add gave to "A" for tag 0, is written as an OCTET STRING. "C" has a group of its
  // own, so each attribute is written in its own SET.
  EXPECT_EQ(ToHex(Encoding(node)), ToHex(Name({Attribute(kCommonName, DerElement(0x04, Text("A"))), Attribute(kCommonName, Printable("C"))})));

  // The list is pre-filled so the test shows that GetValuesByType replaces the contents. A type
  // with no match leaves the list empty.
  std::vector<std::string> values{"stale"};
  name.GetValuesByType(Str(kCommonName), &values);
  EXPECT_EQ(values, (std::vector<std::string>{"A", "C"}));
  name.GetValuesByType(Str(kCountry), &values);
  EXPECT_TRUE(values.empty());
  name.GetValuesByType(Str(kCommonName), nullptr);  // no list: nothing happens
}

TEST(RelativeDistinguishedName, SameName) {
  auto make = [](std::initializer_list<std::pair<Bytes, const char*>> attributes) {
    auto name = std::make_unique<TElRelativeDistinguishedName>();
    // Every attribute gets tag 0x13, so in the table only the types, the values and their counts
    // can differ.
    for (const auto& [type, value] : attributes) name->Add(Str(type), value, 0x13);
    return name;
  };
  const struct {
    const char* name;
    std::unique_ptr<TElRelativeDistinguishedName> a, b;
    bool same;
  } cases[] = {
      {"both empty", make({}), make({}), true},
      {"same attributes", make({{kCommonName, "A"}, {kOrganization, "B"}}), make({{kCommonName, "A"}, {kOrganization, "B"}}), true},
      {"other order", make({{kCommonName, "A"}, {kOrganization, "B"}}), make({{kOrganization, "B"}, {kCommonName, "A"}}), true},
      {"counts differ", make({{kCommonName, "A"}}), make({{kCommonName, "A"}, {kCommonName, "A"}}), false},
      {"case matters", make({{kCommonName, "A"}}), make({{kCommonName, "a"}}), false},
      {"a repeated attribute needs as many partners", make({{kCommonName, "A"}, {kCommonName, "A"}}),
       make({{kCommonName, "A"}, {kOrganization, "B"}}), false},
      {"... either way round", make({{kCommonName, "A"}, {kOrganization, "B"}}), make({{kCommonName, "A"}, {kCommonName, "A"}}),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SameName pairs attributes by type, value and tag regardless of order. Counts must match and
    // each attribute needs its own partner, so {A, A} against {A, B} is unequal in both
    // directions.
    EXPECT_EQ(SameName(*c.a, *c.b), c.same);
  }
  // The tag counts, the group does not.
  TElRelativeDistinguishedName printable, utf8;
  printable.Add(Str(kCommonName), "A", 0x13);
  utf8.Add(Str(kCommonName), "A", 0x0C);
  EXPECT_FALSE(SameName(printable, utf8));
  utf8.SetTags(0, 0x13);
  utf8.SetGroups(0, 5);
  EXPECT_TRUE(SameName(printable, utf8));
}

TEST(RelativeDistinguishedName, AssignAndAssignTo) {
  TElRelativeDistinguishedName source, copy;
  source.Add(Str(kCommonName), "A", 0x13);
  source.SetGroups(0, 3);
  copy.Add(Str(kOrganization), "old", 0x13);
  // Assign replaces the destination's list: the "old" entry is gone and group 3 is copied along
  // with the attribute.
  copy.Assign(&source);
  EXPECT_EQ(Describe(copy), Describe(source));
  TElRelativeDistinguishedName other;
  // AssignTo copies in the other direction, from the object it is called on into the argument.
  source.AssignTo(&other);
  EXPECT_EQ(Describe(other), "550403/13/41/3");

  const struct {
    const char* name;
    std::function<void()> call;
    const char* message;
  } refusals[] = {
      {"Assign from nothing", [&] { copy.Assign(nullptr); }, "Can not assign nil to TElRelativeDistinguishedName"},
      {"Assign from another class", [&] { TPersistent plain; copy.Assign(&plain); },
       "Can not assign TPersistent to TElRelativeDistinguishedName"},
      {"AssignTo nothing", [&] { source.AssignTo(nullptr); }, "Can not assign TElRelativeDistinguishedName to nil"},
      {"AssignTo another class", [&] { TPersistent plain; source.AssignTo(&plain); },
       "Can not assign TElRelativeDistinguishedName to TPersistent"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    try {
      r.call();
      // Reached only when the call returns without throwing. Every refusal raises EConvertError
      // naming both sides, with "nil" for a null pointer.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

}  // namespace
}  // namespace kwz::x509
