# The fuzz targets: fuzzing/<name>.cpp defines LLVMFuzzerTestOneInput, fuzzing/corpus/<name>/ holds its
# corpus and fuzzing/<name>.dict its dictionary. Shared by the libFuzzer build and the corpus replay tests.
set(TAVRIN_FUZZ_TARGETS csv_reader json_record scene_loader remote_config)
