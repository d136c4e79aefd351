#pragma once
// Results to and from S objects over the S-PLUS bridge: fills the node
// model's S-object conversions.  Only syntactic S names are converted.
namespace execution::sObjects {

void install();

}  // namespace execution::sObjects
